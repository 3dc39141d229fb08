/*
 * Builds the end-of-game dialog and plays it in. buildFrom looks the nodes up by name and leaves
 * the banner, the app name and both buttons hidden; runIn then attaches the layer to the play
 * screen and starts a separate chain of timed actions on each node. It needs buildFrom to have
 * returned true, because it uses the shade without a test, while the other nodes may be missing
 * and are tested before use. share() hides the caller's buttons and __shareEnded brings them back,
 * with the share's own work passing through runOnMainThread.
 */
#include "scenes/OfflineResultLayer.h"

#include "plugins/GAHelper.h"

#include <memory>

#include "GlobalNames.h"
#include "base/ScreenLayout.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

namespace {

// All waits count from runIn. The stamp lands at 0.8 s, holds until 1.4 s and is gone at 1.5 s;
// the panel grows from 1.0 to 1.8 s, and the result picture from 1.6 to 2.1 s, so the three
// overlap slightly.
constexpr float SHADE_FADE = 0.3f;
constexpr float STAMP_SCALE = 8.f;
constexpr float STAMP_BOUNCE = 0.8f;
constexpr float STAMP_HOLD = 0.6f;
constexpr float PANEL_WAIT = 1.f;
constexpr float PANEL_GROW = 0.8f;
constexpr float ICON_WAIT = 1.6f;
constexpr float ICON_GROW = 0.5f;
constexpr float BUTTON_FADE = 0.5f;

}  // namespace

OfflineResultLayer::~OfflineResultLayer() = default;

bool OfflineResultLayer::buildFrom(const char* layout) {
    if (!Layer::init())
        return false;
    _background = takeLayoutPanel(this, layout, "toplo");
    if (_background == nullptr)
        return false;
    _clock = ui::Helper::find<Node>(_background, "clocksp");
    if (_clock != nullptr) {
        if (auto* stamp = ui::Helper::find<ui::Text>(_clock, "Text_1"))
            stamp->setString(LocalizedString("OFFLINE_TIMEOUT"));
    }
    _panel = ui::Helper::find<Node>(_background, "dialo");
    _shareBanner = ui::Helper::find<Node>(_background, "shareinfolo");
    if (_shareBanner != nullptr) {
        if (auto* info = ui::Helper::find<ui::Text>(_shareBanner, "infotxt"))
            info->setString(LocalizedString("FACEBOOK_SHARE_RESULT_WIN_INFO"));
        _shareBanner->setVisible(false);
    }
    _appName = ui::Helper::find<ui::Text>(_background, "appnametxt");
    if (_appName != nullptr) {
        _appName->setString(LocalizedString("APP_NAME"));
        _appName->setVisible(false);
    }
    _resultIcon = ui::Helper::find<Node>(_background, "resulticonsp");
    // langId 1 swaps in its own picture from a sprite sheet. The layout's picture stays for other
    // languages, and also when the node is not an ImageView.
    if (_resultIcon != nullptr && qozuser::UserData::shared()->langId == 1) {
        if (auto* picture = dynamic_cast<ui::ImageView*>(_resultIcon))
            picture->loadTexture(global::PICTURE_RESULT_VN, ui::TextureResType::PLIST);
    }
    _backButton = ui::Helper::find<ui::Button>(_background, "backbtn");
    if (_backButton != nullptr) {
        TintButton::initExtra(_backButton);
        _backButton->setTitleText(LocalizedString("COMMON_BUTTON_BACK_LOWER"));
        _backButton->setVisible(false);
        _backButton->addClickEventListener([this](Ref*) {
            // Touch goes off before the screen change starts, so a second tap during the
            // half-second fade cannot ask for another one.
            _backButton->setTouchEnabled(false);
            ScreenRouter::shared().go(screens::HOME, ScreenTransition::FADE, HOME_FADE_SECONDS);
        });
    }
    _shareButton = ui::Helper::find<ui::Button>(_background, "sharebtn");
    if (_shareButton != nullptr) {
        TintButton::initExtra(_shareButton);
        _shareButton->setTitleText(LocalizedString("ONLINE_RESULT_BUTTON_SHARE"));
        _shareButton->setVisible(false);
    }
    return true;
}

void OfflineResultLayer::onEnter() {
    Layer::onEnter();
    screenhooks::Hooks& hooks = screenhooks::current();
    // The score is read on entering, so a subclass must have it ready before runIn adds the layer.
    // The hook may be unset, hence the test.
    const int score = analyticsScore();
    if (hooks.logEvent)
        hooks.logEvent(analyticsCategory(), GAHelper::EVENT_ACTION_ANSWER, std::to_string(score), score);
}

void OfflineResultLayer::onExit() {
    // The share's callbacks capture this layer, so the share is stopped before the layer leaves
    // the scene.
    _share.stop();
    Layer::onExit();
}

void OfflineResultLayer::runIn(OfflinePlayScene* scene) {
    _scene = scene;
    scene->addChild(this, Z_ORDER);
    _background->setOpacity(0);
    _background->runAction(FadeIn::create(SHADE_FADE));
    if (_clock != nullptr) {
        _clock->setVisible(true);
        // The stamp starts at eight times its size and bounces down to 1. Hide at the end takes it
        // out of drawing once its opacity has reached 0.
        _clock->setScale(STAMP_SCALE);
        _clock->runAction(Sequence::create(EaseBounceOut::create(ScaleTo::create(STAMP_BOUNCE, 1.f)),
                                           DelayTime::create(STAMP_HOLD), FadeOut::create(0.1f), Hide::create()));
    }
    if (_panel != nullptr) {
        _panel->setScale(0.f);
        _panel->runAction(Sequence::create(DelayTime::create(PANEL_WAIT), ScaleTo::create(PANEL_GROW, 1.f)));
    }
    if (_resultIcon != nullptr) {
        _resultIcon->setScale(0.f);
        _resultIcon->runAction(Sequence::create(DelayTime::create(ICON_WAIT), ScaleTo::create(ICON_GROW, 1.f)));
    }
}

void OfflineResultLayer::appearAfter(Node* button, float wait) {
    if (button == nullptr)
        return;
    button->setVisible(false);
    // Opacity drops to 0 before the button is made visible; the other way round it could be drawn
    // at full strength before the fade begins. The action runs on the button itself, so the
    // captured pointer lasts as long as the action.
    button->runAction(Sequence::create(DelayTime::create(wait), CallFunc::create([button] {
                                           button->setOpacity(0);
                                           button->setVisible(true);
                                       }),
                                       FadeIn::create(BUTTON_FADE)));
}

void OfflineResultLayer::share(const std::string& caption, std::vector<Node*> buttons) {
    // Kept in a member because __shareEnded needs the same list later. The entries are used
    // without a test, so none may be null.
    _sharedButtons = std::move(buttons);
    for (Node* button : _sharedButtons)
        button->setVisible(false);
    if (_shareBanner != nullptr)
        _shareBanner->setVisible(true);
    if (_appName != nullptr)
        _appName->setVisible(true);
    _share.start(
        caption, [this](bool failed) { __shareEnded(failed); },
        [this](std::function<void()> work) { runOnMainThread(std::move(work)); });
}

void OfflineResultLayer::__shareEnded(bool failed) {
    // appearAfter drives both visibility and opacity, so both are put back here.
    for (Node* button : _sharedButtons) {
        button->setVisible(true);
        button->setOpacity(255);
    }
    if (_shareBanner != nullptr)
        _shareBanner->setVisible(false);
    if (_appName != nullptr)
        _appName->setVisible(false);
    // _scene is null until runIn has been called, and the error dialog needs the scene's dialog
    // layer.
    if (failed && _scene != nullptr) {
        if (InfoDialog* dialog = InfoDialog::create(false)) {
            dialog->setContent(LocalizedString("DIALOG_SHARING_PLAY_RESULT_ERROR"));
            dialog->show(_scene->getDialogLayer());
        }
    }
}

void OfflineResultLayer::runOnMainThread(std::function<void()> work) {
    // This reference is paid back by the deleter of `held`, which runs when the last copy of the
    // queued function is destroyed, whether or not it was called. A shared_ptr is used since
    // std::function needs a copyable closure.
    retain();
    std::shared_ptr<void> held(this, [](void* layer) { static_cast<OfflineResultLayer*>(layer)->release(); });
    Director::shared().getScheduler()->performFunctionInMainThread(
        [held = std::move(held), work = std::move(work)] { work(); });
}
