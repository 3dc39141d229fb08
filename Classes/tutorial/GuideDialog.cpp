/*
 * Fills the help dialog's three buttons and replays a first-run guide for the one clicked. A click
 * runs the matching action and then hides the dialog. The home choice lays a new guide over the
 * node given through setScene, so that must be set before the click. The other two raise a flag in
 * the shared user data and then ask the router for the screen.
 */
#include "tutorial/GuideDialog.h"

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/ScreenRouter.h"
#include "tutorial/HomeHelperLayer.h"

using namespace engine;

GuideDialog* GuideDialog::create() {
    return initialized(new GuideDialog(), true);
}

void GuideDialog::_initElement() {
    if (takeBackground(LAYOUT, "dialoglo", PanelAt::BELOW) == nullptr)
        return;
    auto setText = [this](const char* name, const char* key) {
        if (auto* text = ui::Helper::find<ui::Text>(_panel, name))
            text->setString(LocalizedString(key));
    };
    setText("titletxt", "TUTORIAL_LABEL_TITLE_DIALOG");
    // A missing button gives null and leaves its text as the layout has it. The click listener
    // copies just this and the action, because setText and wire are locals that are gone by the
    // time of a click.
    auto wire = [this, &setText](const char* name, const char* text, const char* key, void (GuideDialog::*action)()) {
        auto* button = ui::Helper::find<ui::Button>(_panel, name);
        if (button == nullptr)
            return button;
        TintButton::initExtra(button);
        setText(text, key);
        button->addClickEventListener([this, action](Ref*) {
            SoundHelper::shared()->play(global::SOUND_CLICK);
            // Kept alive through the action, which may replace the scene holding the dialog.
            retain();
            (this->*action)();
            _hide(false);
            release();
        });
        return button;
    };
    _homeButton = wire("homebtn", "hometxt", "TUTORIAL_BUTTON_HOME", &GuideDialog::__onHome);
    _practiceButton = wire("practicebtn", "practicetxt", "TUTORIAL_BUTTON_PRACTICE", &GuideDialog::__onPractice);
    _challengeButton = wire("challengebtn", "challengetxt", "TUTORIAL_BUTTON_CHALLENGE", &GuideDialog::__onChallenge);
}

void GuideDialog::__onHome() {
    if (_home == nullptr) {
        log("GuideDialog: no home screen to guide");
        return;
    }
    // A guide already on screen goes first, so two never stack up.
    if (Node* old = _home->getChildByName("HomeHelperLayer"))
        old->removeFromParent();
    if (HomeHelperLayer* guide = HomeHelperLayer::create(_home))
        _home->addChild(guide, HOME_GUIDE_Z_ORDER);
}

void GuideDialog::__onPractice() {
    qozuser::UserData* user = qozuser::UserData::shared();
    // Raised before the router is called, so the flag already stands while the change runs. If go
    // returns false it is lowered again, or it would linger after a change that did not happen.
    user->forceOfflineTutorial = true;
    if (!ScreenRouter::shared().go(screens::PRACTICE, ScreenTransition::FADE, PRACTICE_FADE_SECONDS))
        user->forceOfflineTutorial = false;
}

void GuideDialog::__onChallenge() {
    qozuser::UserData* user = qozuser::UserData::shared();
    user->forceFindingTutorial = true;
    if (!ScreenRouter::shared().go(screens::FINDING, ScreenTransition::SLIDE_FROM_RIGHT, FINDING_SLIDE_SECONDS))
        user->forceFindingTutorial = false;
}
