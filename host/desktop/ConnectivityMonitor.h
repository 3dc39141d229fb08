// Follows the operating system's connectivity: a netlink route socket reports every change of
// links, addresses and routes, and after each burst of them the monitor asks the probe whether
// the machine has a connection; a change of that answer goes to the listener. The reading runs
// on a thread the monitor owns; stop() (or the destructor) wakes and joins it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace desktophost {

class ConnectivityMonitor {
public:
    using Probe = std::function<bool()>;
    // Called on the monitor's thread with the new state.
    using Listener = std::function<void(bool connected)>;

    ConnectivityMonitor() = default;
    ~ConnectivityMonitor();
    ConnectivityMonitor(const ConnectivityMonitor&) = delete;
    ConnectivityMonitor& operator=(const ConnectivityMonitor&) = delete;

    // Whether an interface other than loopback is up, running and has an IPv4 address or an
    // IPv6 address beyond link-local.
    static bool systemHasConnection();

    // Takes the first state from the probe and starts watching. False (with a log line) when
    // the netlink socket cannot be opened; isConnected() then asks the probe each time.
    bool start(Probe probe, Listener listener);
    // Without start(): the probe isConnected() asks (default: systemHasConnection).
    void setProbe(Probe probe) { probe_ = std::move(probe); }
    // Asks the probe again now (for example after coming back from the background).
    void refresh();
    void stop();

    bool isRunning() const { return thread_.joinable(); }
    // The state last seen by the watch; without a watch, the probe's answer now.
    bool isConnected();

private:
    void run();
    void check();

    Probe probe_;
    Listener listener_;
    int netlinkFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{true};
    std::thread thread_;
};

}  // namespace desktophost
