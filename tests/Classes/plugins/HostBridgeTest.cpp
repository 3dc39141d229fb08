// The core side of the host bridge: the defaults without a host, the forwarding of the
// advertising facade and the analytics component to the installed host, and the host's
// callbacks, which reach events and notifications only on the main thread.

#include <gtest/gtest.h>

#include <thread>

#include "GlobalNames.h"
#include "data/SoundHelper.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/support/EngineTestSupport.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "plugins/Admob.h"
#include "plugins/AdmobProtocol.h"
#include "plugins/GAHelper.h"
#include "plugins/HostCallbacks.h"
#include "plugins/HostServices.h"
#include "plugins/NativeCall.h"

namespace {

using plugin::HostCallbacks;

// Records every call as a text; its answers are fields.
class RecordingHost : public plugin::HostServices {
public:
    std::vector<std::string> calls;
    // One answer serves both showInterstitial and showFullscreen, and a test may flip it while the
    // host is installed.
    bool showAccepted = true;

    // The comma operator records the call first and then yields the string on its right, so one
    // return statement does both.
    std::string getUniqueId() override { return record("getUniqueId"), "id-1"; }
    std::string getVersion() override { return record("getVersion"), "3.2.1"; }
    void vibrate(int ms) override { record("vibrate " + std::to_string(ms)); }
    bool mail(const std::string& subject, const std::string& to) override {
        record("mail " + subject + " " + to);
        return true;
    }
    // Answers false because the default without a host is true; a false result can then have come
    // only from this object.
    bool isConnected() override { return record("isConnected"), false; }
    void initializeAds(const std::string& a, const std::string& b, const std::string& c) override {
        record("initializeAds " + a + " " + b + " " + c);
    }
    bool showInterstitial() override { return record("showInterstitial"), showAccepted; }
    bool showFullscreen() override { return record("showFullscreen"), showAccepted; }
    void showBanner(bool visible) override { record(std::string("showBanner ") + (visible ? "on" : "off")); }
    void initializeAnalytics(int period) override { record("initializeAnalytics " + std::to_string(period)); }
    void startAnalyticsSession() override { record("startSession"); }
    void stopAnalyticsSession() override { record("stopSession"); }
    void logAnalyticsScreen(const std::string& name) override { record("screen " + name); }
    void logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                           int value) override {
        record("event " + category + "/" + action + "/" + label + "/" + std::to_string(value));
    }
    void dispatchAnalytics() override { record("dispatch"); }

private:
    void record(const std::string& call) { calls.push_back(call); }
};

class HostBridge : public ::testing::Test {
protected:
    void SetUp() override { engine::Director::shared().reset(); }
    void TearDown() override {
        // A RecordingHost is a local of a test body and is already destroyed when this runs, so
        // the shared pointer to it must not stay installed for the next test.
        plugin::HostServices::install(nullptr);
        // The observers capture this fixture, while the notification center is shared and outlives
        // it. The fixture's address is the target they were added under, so one call takes them
        // all off.
        engine::NotificationCenter::shared().removeAllObservers(this);
        engine::Director::shared().reset();
    }
    // Every "n_network" payload and advertising notification, in order.
    void watchHostEvents() {
        engine::Director::shared().getEventDispatcher()->addCustomEventListener(
            global::EVENT_NETWORK, [this](engine::EventCustom* event) {
                // The payload arrives as an untyped pointer and is read as a C string; push_back
                // copies the text, so nothing here depends on the payload after the dispatch.
                seen.push_back(static_cast<const char*>(event->getUserData()));
                onMainThread.push_back(engine::Director::shared().isMainThread());
            });
        for (const char* name : {global::INTERSTITIAL_LOADED, global::INTERSTITIAL_FAIL_LOADED,
                                 global::INTERSTITIAL_OPEN, global::INTERSTITIAL_CLOSED}) {
            // The handler receives an engine::Ref and not the notification's name, so each
            // observer carries its own copy of the name to write into seen.
            std::string copy = name;
            engine::NotificationCenter::shared().addObserver(
                this,
                [this, copy](engine::Ref*) {
                    seen.push_back(copy);
                    onMainThread.push_back(engine::Director::shared().isMainThread());
                },
                name);
        }
    }
    // Stands in for the frame loop: functions queued for the main thread run here, on the thread
    // of the test that calls it.
    static void runMainThreadQueue() { engine::Director::shared().getScheduler()->runFunctionsInMainThread(); }

    enginetest::LogCapture log;
    std::vector<std::string> seen;
    // Gets one flag for each entry added to seen, but is not cleared between cases, so the loop at
    // the end of a test covers every case at once.
    std::vector<bool> onMainThread;
};

TEST_F(HostBridge, WithoutAHostCallsGiveTheDefaultsOfAMissingMethod) {
    EXPECT_EQ(nativecall::getUniqueId(), "");
    EXPECT_EQ(nativecall::getVersion(), "");
    EXPECT_TRUE(nativecall::isConnected());
    EXPECT_EQ(nativecall::getMobileInfo(), "android");
    nativecall::vibrate(50);
    nativecall::mail("Hello", "dev@example.org");
    // With no host to take the mail, the subject and the address appear in the log instead.
    EXPECT_TRUE(log.contains("Subject: Hello, mail to: dev@example.org"));
    EXPECT_FALSE(plugin::Admob::getInstance()->showInterstitial());
    EXPECT_FALSE(plugin::Admob::getInstance()->showFullscreen());
    GAHelper::shared()->logScreen(GAHelper::SCREEN_HOME);
}

// The opposite of the Admob facade, whose two show calls return false when no host is installed:
// the bare interface returns true for both.
TEST_F(HostBridge, TheBaseAdvertisingInterfaceDoesNothingAndReportsSuccess) {
    plugin::AdmobProtocol none;
    none.initialize("a", "b", "c");
    none.showBanner(true);
    EXPECT_TRUE(none.showInterstitial());
    EXPECT_TRUE(none.showFullscreen());
}

TEST_F(HostBridge, CoreCallsReachTheInstalledHost) {
    RecordingHost host;
    plugin::HostServices::install(&host);
    EXPECT_EQ(nativecall::getUniqueId(), "id-1");
    EXPECT_EQ(nativecall::getVersion(), "3.2.1");
    EXPECT_FALSE(nativecall::isConnected());
    nativecall::vibrate(30);
    nativecall::mail("Hi", "a@b.c");
    // The sound component's vibration goes to the host once it is installed.
    SoundHelper::shared()->vibrateEnabled = true;
    // The call takes no duration; the host receives 50, the second vibrate entry in the list
    // below.
    SoundHelper::shared()->vibrateSmall();

    plugin::Admob* ads = plugin::Admob::getInstance();
    ads->initialize("unit-1", "unit-2", "unit-3");
    // The facade answers these two from what initialize was given: the list below has no host call
    // for them. The third id is checked only through the recorded initializeAds.
    EXPECT_EQ(ads->getFirstUnitId(), "unit-1");
    EXPECT_EQ(ads->getSecondUnitId(), "unit-2");
    EXPECT_TRUE(ads->showInterstitial());
    // Changed between the two show calls, so a true followed by a false proves that the facade
    // passes on the host's answer and not a constant.
    host.showAccepted = false;
    EXPECT_FALSE(ads->showFullscreen());
    ads->showBanner(true);

    GAHelper* analytics = GAHelper::shared();
    analytics->initialize();
    analytics->startSession();
    analytics->logScreen(GAHelper::SCREEN_PRACTIVE);
    // The label "12" reaches the host as "Android_12", while the value 340 arrives unchanged. Like
    // logScreen before it, the call is followed by a dispatch of its own.
    analytics->logEvent(GAHelper::EVENT_CATEGORY_PRACTIVE, GAHelper::EVENT_ACTION_ANSWER, "12", 340);
    analytics->stopSession();

    // Compares the whole list, so an extra, missing or reordered call fails as well as a wrong
    // argument.
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "getUniqueId", "getVersion", "isConnected", "vibrate 30", "mail Hi a@b.c", "vibrate 50",
                              "initializeAds unit-1 unit-2 unit-3", "showInterstitial", "showFullscreen",
                              "showBanner on", "initializeAnalytics 120", "startSession", "screen Android_Practive",
                              "dispatch", "event pra_finish//Android_12/340", "dispatch", "stopSession"}));

    // The host object is still alive here, so an empty list after the next vibration shows that
    // uninstalling cut the link.
    plugin::HostServices::install(nullptr);
    host.calls.clear();
    SoundHelper::shared()->vibrateSmall();
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(HostBridge, NetworkStatesRaiseTheirEventOnTheMainThreadAndOtherValuesNothing) {
    watchHostEvents();
    struct Case {
        int state;
        std::vector<std::string> expected;
        const char* logLine;
    };
    // The values 0, 2 and -2 lie right beside the two that mean something, -1 and 1, and must give
    // neither an event nor a log line.
    const std::vector<Case> cases = {
        {-1, {"network.disconnect"}, "Network disconnected"},
        {1, {"network.connect"}, "Network connected"},
        {0, {}, nullptr},
        {2, {}, nullptr},
        {-2, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        seen.clear();
        // The captured log keeps growing over the cases, so its length is noted here and only
        // later lines are compared. With one line from the first case, the second case's slice
        // starts at index 1.
        const size_t linesBefore = log.lines().size();
        std::thread host([&c] { HostCallbacks::onNetworkState(c.state); });
        // Joining before seen is read means the callback has fully returned: an event raised
        // directly on that thread would already be in the list, and the two threads never touch it
        // together.
        host.join();
        EXPECT_TRUE(seen.empty()) << "dispatched on the host's thread";
        runMainThreadQueue();
        EXPECT_EQ(seen, c.expected);
        const std::vector<std::string> lines = log.lines();
        const std::vector<std::string> added(lines.begin() + static_cast<long>(linesBefore), lines.end());
        if (c.logLine != nullptr) {
            EXPECT_EQ(added, std::vector<std::string>{c.logLine});
        } else {
            EXPECT_TRUE(added.empty());
        }
    }
    for (bool main : onMainThread)
        EXPECT_TRUE(main);
}

TEST_F(HostBridge, AdvertisingEventsPostTheirNotificationOnTheMainThreadAndOtherValuesNothing) {
    watchHostEvents();
    // The expected names are written out instead of taken from the constants used to subscribe, so
    // a changed constant fails here. Unlike the network states, 0 is a meaningful value.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {-1, {"interstitial_fail_loaded"}},
        {0, {"interstitial_loaded"}},
        {1, {"interstitial_open"}},
        {2, {"interstitial_closed"}},
        {3, {}},
        {-2, {}},
    };
    for (const auto& [event, expected] : cases) {
        SCOPED_TRACE(event);
        seen.clear();
        // The init-capture makes a plain copy of the structured binding, which C++17 does not let
        // a lambda capture by its bare name.
        std::thread host([event = event] { HostCallbacks::onAdEvent(event); });
        host.join();
        EXPECT_TRUE(seen.empty());
        runMainThreadQueue();
        EXPECT_EQ(seen, expected);
    }
    for (bool main : onMainThread)
        EXPECT_TRUE(main);
}

}  // namespace
