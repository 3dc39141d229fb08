// Reports a network problem and offers to reconnect. The reconnect button opens the connection
// once the dialog is gone when the host has a network; without one it shakes the panel and the
// dialog stays.
#pragma once

#include "scenes/ConnectionDialog.h"

class NetworkWarnDialog : public ConnectionDialog {
public:
    static constexpr const char* LAYOUT = "networkwarn.csb";
    static constexpr int SHAKES = 3;
    static constexpr float SHAKE_DISTANCE = 10.f;
    static constexpr float SHAKE_STEP_SECONDS = 0.06f;

    // Autoreleased.
    static NetworkWarnDialog* create();

    // What the reconnect button starts once the dialog is gone; by default it opens the
    // connection (the start screen also asks again for the login it is waiting for).
    void setReconnectAction(std::function<void()> action) { _reconnectAction = std::move(action); }

private:
    NetworkWarnDialog();
    void __onButtonTapped() override;
    void __shakePanel();

    std::function<void()> _reconnectAction;
};
