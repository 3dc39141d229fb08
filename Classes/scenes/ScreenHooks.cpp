#include "scenes/ScreenHooks.h"

#include <cstdlib>

#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

namespace screenhooks {

namespace {

Hooks defaults() {
    Hooks hooks;
    hooks.hasNetwork = [] { return true; };
    hooks.uniqueId = [] {
        const char* id = std::getenv("QUORVANTA_DEVICE_ID");
        return std::string(id != nullptr && *id != '\0' ? id : "desktop-player");
    };
    hooks.logScreen = [](const std::string& screen) { engine::log("Analytics: screen %s", screen.c_str()); };
    hooks.showBanner = [](bool shown) { engine::log("Advertising: banner %s", shown ? "shown" : "hidden"); };
    hooks.showInterstitial = [] { engine::log("Advertising: no interstitial available"); };
    hooks.openUrl = [](const std::string& url) { engine::log("Open address: %s", url.c_str()); };
    hooks.socialLogin = [](std::function<void(bool)> done) {
        engine::log("##FB login not available");
        if (done)
            done(false);
    };
    hooks.share = [](std::function<void(bool)> done) {
        engine::log("##FB share not available");
        if (done) done(false);
    };
    hooks.shareScreenshot = [](const std::string&) {
        engine::log("Screenshot sharing not available");
        engine::Director::shared().getScheduler()->performFunctionInMainThread(
            [] { engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_ERROR); });
    };
    hooks.logEvent = [](const std::string& category, const std::string& action, const std::string& label, long value) {
        engine::log("Analytics: event %s/%s %s %ld", category.c_str(), action.c_str(), label.c_str(), value);
    };
    hooks.initializeAdvertising = [](const std::string& a, const std::string& b, const std::string& c) {
        engine::log("Advertising: units %s, %s, %s", a.c_str(), b.c_str(), c.c_str());
    };
    hooks.endApplication = [] { engine::Director::shared().end(); };
    return hooks;
}

}  // namespace

Hooks& current() {
    static Hooks hooks = defaults();
    return hooks;
}

void reset() {
    current() = defaults();
}

}  // namespace screenhooks
