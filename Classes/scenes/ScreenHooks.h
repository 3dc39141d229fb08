// The calls the screens make into components that other parts of the game supply (the host
// bridge, analytics, advertising, the social network). Each is a replaceable function with a
// plain default, so the screens work before those components exist and the components wire
// themselves in at launch without the screens changing.
#pragma once

#include <functional>
#include <string>

namespace screenhooks {

struct Hooks {
    // The host reports a network connection (default: the host's answer; true without a host).
    std::function<bool()> hasNetwork;
    // The device's unique identifier for a device login (default: the host's identifier, else
    // the environment variable QUORVANTA_DEVICE_ID, else "desktop-player").
    std::function<std::string()> uniqueId;
    // The analytics component logs a screen view (default: a log line and the host's analytics).
    std::function<void(const std::string& screen)> logScreen;
    // The advertising banner and interstitial (default: the host's advertising; an interstitial
    // no host takes posts "interstitial_fail_loaded").
    std::function<void(bool shown)> showBanner;
    std::function<void()> showInterstitial;
    // Opens an address in the platform's browser or application; whether it could (default:
    // the host's browser, false without one).
    std::function<bool(const std::string& url)> openUrl;
    // Social-network login; done(ok) may run later, on the main thread (default: "not
    // available": done(false)). The logout is UserData's (setSocialLogout).
    std::function<void(std::function<void(bool ok)> done)> socialLogin;
    // Why the last social login failed, as the key of the text that tells the player (default:
    // "SPLASH_SOCIAL_LOGIN_NOT_AVAILABLE").
    std::function<std::string()> socialLoginFailureKey;
    // Shares the game on the social network; done(ok) (default: "not available": done(false)).
    std::function<void(std::function<void(bool ok)> done)> share;
    // The social session's access token, sent with a social login so that the server can
    // confirm the account (default: ""). May be called off the main thread.
    std::function<std::string()> socialAccessToken;
    // Captures the screen and shares it with the caption; the outcome comes as the custom event
    // "event_capture_done" or "event_capture_error" (default: "not available": the error event,
    // on the main thread after this frame).
    std::function<void(const std::string& caption)> shareScreenshot;
    // The analytics component logs an event (default: a log line and the host's analytics).
    std::function<void(const std::string& category, const std::string& action, const std::string& label, long value)>
        logEvent;
    // The advertising facade gets the login reply's three unit ids (default: a log line and the
    // host's advertising).
    std::function<void(const std::string&, const std::string&, const std::string&)> initializeAdvertising;
    // Ends the application (default: Director::end()).
    std::function<void()> endApplication;
};

// The hooks in use; replace members at launch or in tests.
Hooks& current();
// Puts every hook back to its default.
void reset();

}  // namespace screenhooks
