// The screens' side of the socket controller: the busy indicator, the no-signal overlay and the
// return to the start screen in login mode. Installed at launch by GameScreens::install.
#pragma once

#include "msocket/ScreenServices.h"

class GameScreenServices : public msocket::ScreenServices {
public:
    static constexpr float RETURN_TO_LOGIN_SECONDS = 0.3f;

    void showBusyIndicator(const std::string& text) override;
    void hideBusyIndicator() override;
    void showNoSignalOverlay() override;
    void hideNoSignalOverlay() override;
    void returnToLogin() override;
    bool isStartScreenRunning() override;
    bool isStartScreenLoggingIn() override;
};
