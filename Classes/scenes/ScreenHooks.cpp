/*
 * Holds the one table of functions through which screens reach the platform's services, such as
 * analytics, advertising, sharing and the browser. The defaults log what they do and pass the call
 * to the plugins, or report failure where there is no service. Callers go through current, which
 * builds the table on first use and returns it by reference, so any entry can be replaced at run
 * time.
 */
#include "scenes/ScreenHooks.h"

#include <cstdlib>

#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "plugins/Admob.h"
#include "plugins/GAHelper.h"
#include "plugins/NativeCall.h"

namespace screenhooks {

namespace {

Hooks defaults() {
    Hooks hooks;
    // The host's services where one is installed (nativecall, Admob and GAHelper fall back to
    // "connected", no identifier and nothing shown without one).
    hooks.hasNetwork = [] { return nativecall::isConnected(); };
    hooks.uniqueId = [] {
        // The host's identifier (the desktop's kept UUID, or --device-id), else the environment.
        std::string id = nativecall::getUniqueId();
        // Tried in order: the host's identifier, the environment variable, then a fixed name. An
        // empty value counts as unset at each step, so the result is never empty.
        if (!id.empty())
            return id;
        const char* variable = std::getenv("QUORVANTA_DEVICE_ID");
        return std::string(variable != nullptr && *variable != '\0' ? variable : "desktop-player");
    };
    hooks.logScreen = [](const std::string& screen) {
        engine::log("Analytics: screen %s", screen.c_str());
        GAHelper::shared()->logScreen(screen);
    };
    hooks.showBanner = [](bool shown) {
        engine::log("Advertising: banner %s", shown ? "shown" : "hidden");
        plugin::Admob::getInstance()->showBanner(shown);
    };
    hooks.showInterstitial = [] {
        if (plugin::Admob::getInstance()->showInterstitial())
            return;
        // No host took the request: report the failed load, so that a waiting screen lets go.
        engine::log("Advertising: no interstitial available");
        engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_FAIL_LOADED);
    };
    hooks.openUrl = [](const std::string& url) {
        // The result tells the caller whether the address was really opened.
        if (nativecall::openUrl(url))
            return true;
        engine::log("Open address: no browser for %s", url.c_str());
        return false;
    };
    // Answers false at once, before the call returns, so a caller must be ready for its callback
    // to run inside its own call. The share hook does the same.
    hooks.socialLogin = [](std::function<void(bool)> done) {
        engine::log("##FB login not available");
        if (done)
            done(false);
    };
    hooks.socialLoginFailureKey = [] { return std::string("SPLASH_SOCIAL_LOGIN_NOT_AVAILABLE"); };
    hooks.share = [](std::function<void(bool)> done) {
        engine::log("##FB share not available");
        if (done)
            done(false);
    };
    hooks.socialAccessToken = [] { return std::string(); };
    hooks.shareScreenshot = [](const std::string&) {
        engine::log("Screenshot sharing not available");
        // The error event is handed to the scheduler and not sent from here, so its listeners run
        // on the main thread.
        engine::Director::shared().getScheduler()->performFunctionInMainThread(
            [] { engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_ERROR); });
    };
    hooks.logEvent = [](const std::string& category, const std::string& action, const std::string& label, long value) {
        engine::log("Analytics: event %s/%s %s %ld", category.c_str(), action.c_str(), label.c_str(), value);
        GAHelper::shared()->logEvent(category, action, label, static_cast<int>(value));
    };
    hooks.initializeAdvertising = [](const std::string& a, const std::string& b, const std::string& c) {
        engine::log("Advertising: units %s, %s, %s", a.c_str(), b.c_str(), c.c_str());
        plugin::Admob::getInstance()->initialize(a, b, c);
    };
    hooks.endApplication = [] { engine::Director::shared().end(); };
    return hooks;
}

}  // namespace

Hooks& current() {
    static Hooks hooks = defaults();
    return hooks;
}

// Assigns into the same object, so references obtained from current stay valid, but every replaced
// hook is lost.
void reset() {
    current() = defaults();
}

}  // namespace screenhooks
