/*
 * Owns one please-wait layer, built on the first call to shared(), and switches it on and off. The
 * static show and hide reach it through shared(), and showWith and hideNow pass it to
 * screenoverlay, which places it above the scenes. The _shown flag pairs those two steps, so
 * hiding an overlay that is not shown does nothing.
 */
#include "base/widget/BusyDialog.h"

#include "base/widget/ScreenOverlay.h"
#include "base/widget/Spinner.h"
#include "engine/base/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

using namespace engine;

BusyDialog* BusyDialog::shared() {
    // Kept for the whole run: the one reference is never released.
    static BusyDialog* instance = [] {
        auto* dialog = new BusyDialog();
        dialog->init();
        return dialog;
    }();
    return instance;
}

void BusyDialog::show(const std::string& text) { shared()->showWith(text); }

void BusyDialog::hide() { shared()->hideNow(); }

bool BusyDialog::init() {
    if (!Layer::init()) return false;
    setVisible(false);
    const spinner::LoadingParts parts = spinner::attachLoadingLayout(this, LAYOUT);
    _background = parts.background;
    _text = parts.text;
    _iconGroup = parts.iconGroup;
    _largeIcon = parts.largeIcon;
    _smallIcon = parts.smallIcon;
    spinner::restart(_largeIcon, _smallIcon);
    return true;
}

void BusyDialog::showWith(const std::string& text) {
    if (_text != nullptr) _text->setString(text);
    // The overlay is already in place, so it is not presented and the scene's listeners are not
    // paused a second time.
    if (_shown) return;
    _shown = true;
    screenoverlay::present(this);
}

void BusyDialog::hideNow() {
    if (!_shown) return;
    _shown = false;
    screenoverlay::dismiss(this);
}
