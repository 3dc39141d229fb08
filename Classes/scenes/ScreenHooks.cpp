#include "scenes/ScreenHooks.h"

#include <cstdlib>

#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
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
    hooks.socialAccessToken = [] { return std::string(); };
    hooks.sharePicture = [](const std::string& caption) {
        engine::log("##FB picture share not available: %s", caption.c_str());
        engine::Director::shared().getEventDispatcher()->dispatchCustomEvent("event_capture_error");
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
