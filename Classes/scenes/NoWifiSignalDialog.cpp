/*
 * Builds one hidden overlay layer on first use and puts it up or takes it down through
 * screenoverlay. The _shown flag pairs show with hide, so repeating either one does nothing more.
 * The picture's blinking starts with show and is stopped by hide.
 */
#include "scenes/NoWifiSignalDialog.h"

#include "base/widget/BusyDialog.h"
#include "base/widget/ScreenOverlay.h"
#include "data/LocalizedString.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

using namespace engine;

NoWifiSignalDialog* NoWifiSignalDialog::shared() {
    // Kept for the whole run: the one reference is never released.
    static NoWifiSignalDialog* instance = [] {
        auto* dialog = new NoWifiSignalDialog();
        dialog->init();
        return dialog;
    }();
    return instance;
}

bool NoWifiSignalDialog::init() {
    if (!Layer::init())
        return false;
    setName("NoWifiSignal");
    setVisible(false);
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    // Without its layout the layer still counts as built; _picture stays null, and the methods
    // that use it check for that.
    if (root == nullptr)
        return true;
    addChild(root);
    _background = ui::Helper::child<Node>(root, "toplo");
    if (_background != nullptr) {
        _background->setContentSize(Director::shared().getVisibleSize());
        // The children are laid out again only after the background has taken the visible size.
        ui::Helper::doLayout(_background);
    }
    _picture = ui::Helper::find<Node>(root, "nowifisignalimg");
    if (auto* text = ui::Helper::find<ui::Text>(root, "nowifisignaltxt"))
        text->setString(LocalizedString("DIALOG_NO_WIFI_SIGNAL"));
    return true;
}

void NoWifiSignalDialog::__startBlinking() {
    if (_picture == nullptr)
        return;
    // An earlier blink is ended first, so two endless loops never work on the same opacity.
    _picture->stopAllActions();
    _picture->runAction(
        RepeatForever::create(Sequence::create(FadeIn::create(BLINK_IN_SECONDS), FadeOut::create(BLINK_OUT_SECONDS))));
}

void NoWifiSignalDialog::show() {
    if (_shown)
        return;
    // The overlay takes the busy indicator's place above the scenes; the busy wait it stood for
    // cannot end without a network.
    if (BusyDialog::shared()->isShown())
        BusyDialog::hide();
    _shown = true;
    screenoverlay::present(this);
    __startBlinking();
}

void NoWifiSignalDialog::hide() {
    if (!_shown)
        return;
    _shown = false;
    if (_picture != nullptr)
        _picture->stopAllActions();
    screenoverlay::dismiss(this);
}
