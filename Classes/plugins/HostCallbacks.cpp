/*
 * Translates the host's numeric codes on the calling thread and queues the resulting work for the
 * main thread, so the singletons and the event dispatcher are touched only there. Unknown codes
 * end before anything is queued.
 */
#include "plugins/HostCallbacks.h"

#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "plugins/Admob.h"
#include "plugins/GCMHelper.h"

namespace plugin {

namespace {

void onMainThread(std::function<void()> work) {
    engine::Director::shared().getScheduler()->performFunctionInMainThread(std::move(work));
}

// The payload travels as the event's untyped user data, hence the cast; it points to a constant,
// so listeners may read it but must not write to it.
void dispatchNetwork(const char* logLine, const char* payload) {
    engine::log("%s", logLine);
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_NETWORK,
                                                                         const_cast<char*>(payload));
}

}  // namespace

void HostCallbacks::onNetworkState(int state) {
    if (state == NETWORK_DISCONNECTED)
        onMainThread([] { dispatchNetwork("Network disconnected", global::NETWORK_DISCONNECT); });
    else if (state == NETWORK_CONNECTED)
        onMainThread([] { dispatchNetwork("Network connected", global::NETWORK_CONNECT); });
}

void HostCallbacks::onAdEvent(int event) {
    // Only the choice of handler happens here; the Admob instance is fetched inside the queued
    // work, on the main thread.
    void (Admob::*handler)() = nullptr;
    switch (event) {
        case AD_FAILED_TO_LOAD:
            handler = &Admob::interstitialDidFailLoad;
            break;
        case AD_LOADED:
            handler = &Admob::interstitialDidLoaded;
            break;
        case AD_OPENED:
            handler = &Admob::interstitialDidOpen;
            break;
        case AD_CLOSED:
            handler = &Admob::interstitialDidClosed;
            break;
        default:
            return;
    }
    onMainThread([handler] { (Admob::getInstance()->*handler)(); });
}

void HostCallbacks::onRegistrationToken(std::string token) {
    // The queued work owns the token, since the caller's text may be gone when it runs.
    onMainThread([token = std::move(token)] { GCMHelper::shared()->onReceiveRegistrationToken(token); });
}

}  // namespace plugin
