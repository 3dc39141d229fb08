/*
 * Launches the app delegate on a headless backend and sends it to the background and back,
 * checking the director's state and the order in which status events, pausing and analytics calls
 * happen. The fixture resets the shared director, registers a listener that notes each status with
 * the pause state of that moment, and only then creates the delegate. The analytics test adds a
 * recording host and a second listener that write to one list, so that the list's order is the
 * order of the calls.
 */
#include "AppDelegate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "GlobalNames.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "plugins/HostServices.h"

namespace {

// What an "n_app.status" listener saw: the payload and whether the main loop was paused then.
struct StatusSeen {
    // Copied out of the event, so the record does not depend on the payload's pointer once the
    // dispatch is over.
    std::string status;
    bool directorPaused;
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; tests within one process
        // reuse the name, and TearDown removes the folder.
        dir_ = std::filesystem::temp_directory_path() / ("qv-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        engine::FileUtils::shared().setWritablePath(dir_.string() + "/");
        engine::setLogToStderr(false);
        engine::Director::shared().reset();
        listener_ = engine::EventListenerCustom::create(global::EVENT_APP_STATUS, [this](engine::EventCustom* event) {
            // The pause state is sampled during the dispatch, because after enterBackground or
            // enterForeground has returned it no longer tells which came first, the status or the
            // pause.
            seen_.push_back({static_cast<const char*>(event->getUserData()), engine::Director::shared().isPaused()});
        });
        engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(listener_, 3);
        app_ = std::make_unique<AppDelegate>();
        // The backend has to be in place before applicationDidFinishLaunching, after which the
        // tests expect it to have a window.
        app_->setBackend(std::make_unique<engine::HeadlessBackend>(engine::HeadlessBackend::Clock::MANUAL));
    }
    void TearDown() override {
        // The delegate goes while the director is still set up; the pool is drained after the
        // reset, so that objects autoreleased on the way go before the next test.
        app_.reset();
        engine::Director::shared().reset();
        engine::AutoreleasePool::current().drain();
        engine::setLogToStderr(true);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    engine::EventListenerCustom* listener_ = nullptr;
    std::vector<StatusSeen> seen_;
    std::unique_ptr<AppDelegate> app_;
};

}  // namespace

TEST_F(AppDelegateTest, LaunchSetsPathsWindowAndResolutionAndRunsTheFirstScene) {
    engine::Scene* first = nullptr;
    // The factory is static state shared by all delegates and captures a local by reference, so it
    // is replaced with an empty one right after the launch.
    AppDelegate::setFirstSceneFactory([&first] { return first = engine::Scene::create(); });
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    AppDelegate::setFirstSceneFactory({});

    // Stored with a trailing slash.
    const std::vector<std::string> expected{"res/",  "Shaders/",  "res/sd/",   "res/hd/",
                                            "view/", "sound/", "language/", "fonts/"};
    // The comparison covers the order of the paths as well as their content.
    EXPECT_EQ(engine::FileUtils::shared().getSearchPaths(), expected);
    EXPECT_TRUE(app_->getBackend()->hasWindow());
    EXPECT_EQ(engine::Director::shared().getFrameSize(), engine::Size(338, 600));
    // Fixed height: the whole 800-point height shows, the width follows the window's shape.
    EXPECT_FLOAT_EQ(engine::Director::shared().getWinSize().height, 800.f);
    // 800 * 338 / 600 is about 450.67; the tolerance of 0.5 also admits a width rounded to 451.
    EXPECT_NEAR(engine::Director::shared().getWinSize().width, 800.f * 338.f / 600.f, 0.5f);

    // One pass without elapsed time is enough for the launched scene to be the running one.
    engine::Director::shared().mainLoop(0.f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine::Director::shared().getRunningScene(), first);
}

TEST_F(AppDelegateTest, BackgroundAndForegroundEachDispatchOneStatusAroundThePause) {
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    engine::Director::shared().mainLoop(0.f);

    app_->enterBackground();
    app_->enterBackground();  // a second notice while in the background changes nothing
    // An ASSERT, since the next lines index the entry; the same holds for the count of two below.
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].status, global::APP_BACKGROUND);
    // The connection hears of the background once the loop is paused, so its threads stay quiet.
    EXPECT_TRUE(seen_[0].directorPaused);
    EXPECT_TRUE(engine::Director::shared().isPaused());
    EXPECT_FALSE(engine::Director::shared().isAnimating());

    app_->enterForeground();
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].status, global::APP_FOREGROUND);
    // ... and of the foreground before the loop resumes.
    EXPECT_TRUE(seen_[1].directorPaused);
    EXPECT_FALSE(engine::Director::shared().isPaused());
    EXPECT_TRUE(engine::Director::shared().isAnimating());
}

// A host that writes its analytics session calls into the same record as the status events.
class SessionRecordingHost : public plugin::HostServices {
public:
    // The host keeps a reference to the caller's list, so the list must outlive it.
    explicit SessionRecordingHost(std::vector<std::string>& record) : record_(record) {}
    std::string getUniqueId() override { return "device"; }
    std::string getVersion() override { return "1"; }
    void vibrate(int) override {}
    bool mail(const std::string&, const std::string&) override { return true; }
    bool isConnected() override { return true; }
    void initializeAds(const std::string&, const std::string&, const std::string&) override {}
    bool showInterstitial() override { return false; }
    bool showFullscreen() override { return false; }
    void showBanner(bool) override {}
    // Only initialising, starting and stopping analytics leave a trace; the other calls do nothing
    // or return a constant.
    void initializeAnalytics(int) override { record_.push_back("analytics.init"); }
    void startAnalyticsSession() override { record_.push_back("session.start"); }
    void stopAnalyticsSession() override { record_.push_back("session.stop"); }
    void logAnalyticsScreen(const std::string&) override {}
    void logAnalyticsEvent(const std::string&, const std::string&, const std::string&, int) override {}
    void dispatchAnalytics() override {}

private:
    std::vector<std::string>& record_;
};

TEST_F(AppDelegateTest, AnalyticsSessionStopsAfterTheBackgroundStatusAndStartsBeforeTheForegroundOne) {
    std::vector<std::string> record;
    SessionRecordingHost host(record);
    // Installed before the launch, because the launch itself initialises analytics and that is the
    // first entry expected.
    plugin::HostServices::install(&host);
    auto* listener = engine::EventListenerCustom::create(global::EVENT_APP_STATUS, [&record](engine::EventCustom* event) {
        record.push_back(static_cast<const char*>(event->getUserData()));
    });
    engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(listener, 4);

    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    app_->enterBackground();
    app_->enterForeground();
    // The host lives on this test's stack, so it is uninstalled before it goes out of scope and
    // before TearDown destroys the delegate.
    plugin::HostServices::install(nullptr);
    // The launch initialises analytics but starts no session. The two switches mirror each other:
    // status then stop on the way out, start then status on the way back.
    EXPECT_EQ(record, (std::vector<std::string>{"analytics.init", global::APP_BACKGROUND, "session.stop",
                                                "session.start", global::APP_FOREGROUND}));
}
