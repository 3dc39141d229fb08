// What the socket controller needs from the screens: the busy indicator, the no-signal
// overlay, the return to the login screen and a look at the running scene. The screens install
// their implementation at launch; until then the default one only logs.
//
// The controller calls show/hide/returnToLogin only from the main thread (it posts them with
// the scheduler's performFunctionInMainThread); the two questions about the running scene are
// asked on whichever thread opens the connection (always the main thread for open()).
#pragma once

#include <memory>
#include <string>

namespace msocket {

class ScreenServices {
public:
    virtual ~ScreenServices() = default;

    virtual void showBusyIndicator(const std::string& text);
    virtual void hideBusyIndicator();
    virtual void showNoSignalOverlay();
    virtual void hideNoSignalOverlay();
    // Replaces the running scene by the start screen in login mode (slide-in from the left).
    virtual void returnToLogin();

    // The running scene is the start screen.
    virtual bool isStartScreenRunning();
    // The running scene is the start screen and a login is in progress there.
    virtual bool isStartScreenLoggingIn();

    // The visible text of a localized-text key.
    virtual std::string localizedText(const std::string& key);
};

using ScreenServicesPtr = std::shared_ptr<ScreenServices>;

}  // namespace msocket
