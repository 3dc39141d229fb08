/*
 * Builds a pause card from a layout and lays it over a practice scene together with the current
 * offline score. create() hands out an autoreleased dialog whose card is already in place; show()
 * then attaches it to the scene and remembers that scene, and the resume button takes the dialog
 * away before calling resumeGame() on it.
 */
#include "scenes/PauseDialog.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/TextBMFont.h"
#include "scenes/OfflinePlayScene.h"

using namespace engine;

namespace {

constexpr float SHADE_FADE = 0.2f;

}  // namespace

PauseDialog* PauseDialog::create() {
    auto* dialog = new PauseDialog();
    if (!dialog->init() || !dialog->__build()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool PauseDialog::__build() {
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    if (root == nullptr)
        return false;
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    _background = ui::Helper::child<Node>(root, "toplo");
    if (_background == nullptr)
        return false;
    // The extra reference keeps the card alive between its two parents, since leaving the layout
    // root gives up the root's hold on it.
    _background->retain();
    _background->removeFromParent();
    addChild(_background);
    _background->release();
    _scoreLabel = ui::Helper::find<ui::TextBMFont>(_background, "rightanswernumbertxtbmf");
    _resumeButton = ui::Helper::find<ui::Button>(_background, "resumebtn");
    if (_resumeButton != nullptr) {
        TintButton::initExtra(_resumeButton);
        _resumeButton->setTitleText(LocalizedString("TUT_PRATICE_BUTTON_CONTINUE"));
        _resumeButton->addClickEventListener([this](Ref*) {
            OfflinePlayScene* scene = _scene;
            // Further taps are shut out at once, so one dialog cannot resume the game twice.
            _resumeButton->setTouchEnabled(false);
            // Freed after this frame, not inside its own button's handler.
            retain();
            removeFromParent();
            autorelease();
            if (scene != nullptr)
                scene->resumeGame();
        });
    }
    return true;
}

void PauseDialog::show(OfflinePlayScene* scene) {
    if (scene == nullptr)
        return;
    _scene = scene;
    if (_scoreLabel != nullptr)
        _scoreLabel->setString(std::to_string(qozuser::UserData::shared()->offlineScore));
    scene->addChild(this, Z_ORDER);
    // The fade starts from fully transparent, so the card does not flash up first.
    _background->setOpacity(0);
    _background->runAction(FadeIn::create(SHADE_FADE));
}
