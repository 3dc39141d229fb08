/*
 * Handles the reconnect button of a dialog whose layout and texts go to the base class. With a
 * network, the reconnect action is handed over before hiding begins and runs once the dialog is
 * hidden. Without one, the panel shakes and the dialog keeps waiting for another tap.
 */
#include "scenes/NetworkWarnDialog.h"

#include "data/SoundHelper.h"
#include "GlobalNames.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "msocket/SocketController.h"
#include "scenes/ScreenHooks.h"

using namespace engine;

NetworkWarnDialog* NetworkWarnDialog::create() {
    return initialized(new NetworkWarnDialog());
}

NetworkWarnDialog::NetworkWarnDialog()
    : ConnectionDialog(
          {LAYOUT, "DIALOG_NETWORK_WARN_TITLE", "DIALOG_NETWORK_WARN_CONTENT", "DIALOG_NETWORK_WARN_RECONNECT"}) {}

void NetworkWarnDialog::__onButtonTapped() {
    if (screenhooks::current().hasNetwork()) {
        SoundHelper::shared()->play(global::SOUND_CLICK);
        std::function<void()> action = _reconnectAction;
        // With no action set, the button falls back to opening the socket.
        if (!action)
            action = [] { msocket::SocketController::shared()->open(); };
        setHiddenCallback(action);
        _hide(false);
        return;
    }
    SoundHelper::shared()->play(global::SOUND_HIT);
    __shakePanel();
}

void NetworkWarnDialog::__shakePanel() {
    if (_panel == nullptr || _reconnectButton == nullptr)
        return;
    // Touch stays off for the 0.36 s of shaking (3 rounds of 2 steps of 0.06 s), so a second tap
    // cannot start overlapping moves.
    _reconnectButton->setTouchEnabled(false);
    auto* shake =
        Sequence::create(EaseElasticOut::create(MoveBy::create(SHAKE_STEP_SECONDS, Vec2(SHAKE_DISTANCE, 0))),
                         EaseElasticOut::create(MoveBy::create(SHAKE_STEP_SECONDS, Vec2(-SHAKE_DISTANCE, 0))));
    ui::Button* button = _reconnectButton;
    _panel->runAction(
        Sequence::create(Repeat::create(shake, SHAKES), CallFunc::create([button] { button->setTouchEnabled(true); })));
}
