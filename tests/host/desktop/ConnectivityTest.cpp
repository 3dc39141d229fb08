// Connectivity on the desktop: the watch thread reports only changes of the probe's answer,
// the host turns them into "n_network" events on the main thread, and stopping joins the
// thread. The system's own state is read through getifaddrs and netlink.

#include <atomic>

#include "ConnectivityMonitor.h"
#include "DesktopHost.h"
#include "DesktopTestSupport.h"
#include "GlobalNames.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "plugins/NativeCall.h"

namespace {

using desktophost::ConnectivityMonitor;
using desktophost::DesktopHost;
using desktophost::DesktopHostSettings;

// The reports of a monitor's listener, made on its thread.
class Reports {
public:
    void add(bool connected) {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.push_back(connected);
    }
    std::vector<bool> values() {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::vector<bool> values_;
};

using Connectivity = desktoptest::DesktopTest;

TEST_F(Connectivity, OnlyChangesOfTheAnswerAreReported) {
    std::atomic<bool> answer{true};
    std::atomic<int> probes{0};
    Reports reports;
    ConnectivityMonitor monitor;
    if (!monitor.start(
            [&] {
                ++probes;
                return answer.load();
            },
            [&](bool connected) { reports.add(connected); }))
        GTEST_SKIP() << "no netlink socket here";
    EXPECT_TRUE(monitor.isConnected());

    // One probe per refresh (the next refresh waits for it, so that none are merged); a probe
    // that gives the same answer as the last reports nothing.
    for (bool next : {false, false, true, true, false}) {
        const int before = probes.load();
        answer = next;
        monitor.refresh();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (probes.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining the thread lets the last report finish.
    monitor.stop();
    const std::vector<bool> expected = {false, true, false};
    EXPECT_EQ(reports.values(), expected);
    EXPECT_EQ(probes.load(), 6);
    EXPECT_FALSE(monitor.isRunning());
}

TEST_F(Connectivity, TheHostDispatchesChangesOnTheMainThread) {
    std::atomic<bool> answer{false};
    DesktopHostSettings settings = desktoptest::quietSettings();
    settings.watchConnectivity = true;
    settings.connectivityProbe = [&] { return answer.load(); };
    DesktopHost host;
    host.initialize(settings);
    if (!host.connectivity().isRunning())
        GTEST_SKIP() << "no netlink socket here";
    EXPECT_FALSE(nativecall::isConnected());

    std::vector<std::string> payloads;
    std::vector<bool> onMainThread;
    engine::Director::shared().getEventDispatcher()->addCustomEventListener(
        global::EVENT_NETWORK, [&](engine::EventCustom* event) {
            payloads.push_back(static_cast<const char*>(event->getUserData()));
            onMainThread.push_back(engine::Director::shared().isMainThread());
        });
    answer = true;
    host.connectivity().refresh();
    ASSERT_TRUE(pumpUntil([&] { return !payloads.empty(); }));
    answer = false;
    host.connectivity().refresh();
    ASSERT_TRUE(pumpUntil([&] { return payloads.size() == 2; }));
    EXPECT_EQ(payloads, (std::vector<std::string>{"network.connect", "network.disconnect"}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
    EXPECT_TRUE(logged("Network connected"));
    EXPECT_TRUE(logged("Network disconnected"));

    host.shutdown();
    EXPECT_FALSE(host.connectivity().isRunning());
}

TEST_F(Connectivity, TheSystemStateComesFromTheInterfaces) {
    ConnectivityMonitor monitor;
    Reports reports;
    const bool watching = monitor.start(nullptr, [&](bool connected) { reports.add(connected); });
    // Nothing changes the machine's network during the test, so the watch agrees with a fresh look.
    EXPECT_EQ(monitor.isConnected(), ConnectivityMonitor::systemHasConnection());
    monitor.stop();
    EXPECT_EQ(monitor.isRunning(), false);
    if (watching) {
        EXPECT_TRUE(reports.values().empty());
    }
}

TEST_F(Connectivity, WithoutTheWatchTheHostIsAlwaysConnected) {
    DesktopHost host;
    host.initialize(desktoptest::quietSettings());
    EXPECT_FALSE(host.connectivity().isRunning());
    EXPECT_TRUE(nativecall::isConnected());
}

}  // namespace
