// The host's calls into the core: network state changes, advertising events and a new push
// registration token. Callable from any thread (the host calls on its own threads); each hands
// its work to the main thread before it touches events, notifications, preferences or files.
#pragma once

#include <string>

namespace plugin {

class HostCallbacks {
public:
    static constexpr int NETWORK_DISCONNECTED = -1;
    static constexpr int NETWORK_CONNECTED = 1;

    static constexpr int AD_FAILED_TO_LOAD = -1;
    static constexpr int AD_LOADED = 0;
    static constexpr int AD_OPENED = 1;
    static constexpr int AD_CLOSED = 2;

    // -1 dispatches "n_network" with "network.disconnect", 1 with "network.connect" (each
    // with its log line); other values do nothing.
    static void onNetworkState(int state);
    // -1, 0, 1, 2 reach the advertising facade's fail-load, loaded, open and closed; other
    // values are ignored.
    static void onAdEvent(int event);
    // Handed to the push component.
    static void onRegistrationToken(std::string token);
};

}  // namespace plugin
