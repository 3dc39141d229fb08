// Advertising on the desktop: the overlay over the running scene raises the events a host
// raises (loaded and open, then closed), through the same hand-off, and the facade's
// notifications follow; closing it takes the game to the background and back as a phone's ad
// window does; requests that cannot be shown fail to load.

#include "AdOverlay.h"
#include "DesktopHost.h"
#include "DesktopTestSupport.h"
#include "GlobalNames.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "plugins/Admob.h"

namespace {

using desktophost::AdOverlay;
using desktophost::DesktopAds;
using desktophost::DesktopHost;

// Records the application's trips to the background.
class RecordingApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { trips.push_back("background"); }
    void applicationWillEnterForeground() override { trips.push_back("foreground"); }
    // The calls are kept in the order they arrive, so one comparison checks both that a round trip
    // happened and that the background came before the foreground.
    std::vector<std::string> trips;
};

// The host is initialized after the base fixture has put a scene on screen and shut down before
// the base resets the director, since the overlay and the banner live in that scene.
class Ads : public desktoptest::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        host.initialize(desktoptest::quietSettings());
        for (const char* name : {global::INTERSTITIAL_LOADED, global::INTERSTITIAL_FAIL_LOADED,
                                 global::INTERSTITIAL_OPEN, global::INTERSTITIAL_CLOSED}) {
            // The lambda keeps its own string, so the same code serves four observers and each one
            // appends the name it was registered under.
            std::string copy = name;
            engine::NotificationCenter::shared().addObserver(
                this, [this, copy](engine::Ref*) { notifications.push_back(copy); }, name);
        }
    }
    void TearDown() override {
        // The observers capture this fixture, so they must be gone before it is destroyed.
        // Removing them ahead of the host's shutdown also keeps anything raised there out of the
        // list.
        engine::NotificationCenter::shared().removeAllObservers(this);
        host.shutdown();
        DesktopTest::TearDown();
    }
    // The notifications that the next frame brings.
    std::vector<std::string> nextFrame() {
        // Whatever arrived earlier is dropped, so the result holds what this one frame delivered.
        // Events raised before the call but still waiting in the hand-off are part of it.
        notifications.clear();
        frames(1);
        return notifications;
    }
    // Gives null both when no child has the name and when the child is of another type. It looks
    // under the fixture's scene pointer, which a test that changes scenes has to update itself.
    AdOverlay* overlayOnScreen() { return dynamic_cast<AdOverlay*>(scene->getChildByName(AdOverlay::NAME)); }

    DesktopHost host;
    std::vector<std::string> notifications;
    RecordingApplication application;
};

TEST_F(Ads, AnInterstitialOpensOverTheSceneAndItsCloseButtonClosesIt) {
    plugin::Admob::getInstance()->initialize("unit-a", "unit-b", "unit-c");
    // The index counts the arguments of initialize from zero, so 2 is the third one.
    EXPECT_EQ(host.ads().unitId(2), "unit-c");
    EXPECT_TRUE(plugin::Admob::getInstance()->showInterstitial());
    AdOverlay* overlay = overlayOnScreen();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isFullscreen());
    EXPECT_EQ(overlay->getLocalZOrder(), AdOverlay::Z_ORDER);
    // The overlay is already in the scene, but its events wait in the hand-off until a frame runs.
    // Both then arrive in the same frame, loaded before open.
    EXPECT_EQ(nextFrame(), (std::vector<std::string>{"interstitial_loaded", "interstitial_open"}));

    // Ten frames of the default 0.1 s advance the scene by one second before the button is used.
    frames(10);  // the entry animation
    ASSERT_NE(overlay->getCloseButton(), nullptr);
    EXPECT_TRUE(application.trips.empty()) << "the game stays in front while the advertisement shows";
    // The close takes effect inside the tap: the overlay is gone before another frame runs, while
    // its notification still needs the next frame.
    tapNode(overlay->getCloseButton());
    EXPECT_EQ(overlayOnScreen(), nullptr);
    EXPECT_EQ(nextFrame(), std::vector<std::string>{"interstitial_closed"});
    // The host must forget its overlay as well, because one that it still counts as open makes the
    // next request fail to load.
    EXPECT_EQ(host.ads().openOverlay(), nullptr);
    // Back from the advertisement, as on a phone: the connection reopens, which claims a video.
    EXPECT_EQ(application.trips, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_FALSE(application.isInBackground());

    // The next request opens a new one.
    EXPECT_TRUE(plugin::Admob::getInstance()->showInterstitial());
    EXPECT_NE(overlayOnScreen(), nullptr);
}

TEST_F(Ads, AFullScreenAdvertisementCoversTheVisibleArea) {
    EXPECT_TRUE(plugin::Admob::getInstance()->showFullscreen());
    AdOverlay* overlay = overlayOnScreen();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isFullscreen());
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    EXPECT_EQ(overlay->getPanel()->getContentSize().width, visible.width);
    EXPECT_EQ(overlay->getPanel()->getContentSize().height, visible.height);
    // The full-screen form reports through the same interstitial notifications, so a listener
    // cannot tell the two forms apart by name.
    EXPECT_EQ(nextFrame(), (std::vector<std::string>{"interstitial_loaded", "interstitial_open"}));
}

TEST_F(Ads, RequestsThatCannotBeShownFailToLoad) {
    ASSERT_TRUE(plugin::Admob::getInstance()->showInterstitial());
    // Takes the loaded and open notifications of the first advertisement out of the way before the
    // refused request is made.
    nextFrame();
    // One already open.
    EXPECT_TRUE(plugin::Admob::getInstance()->showFullscreen());
    // The request itself returned true, so the return value does not tell whether an advertisement
    // appeared; the refusal arrives as this notification a frame later.
    EXPECT_EQ(nextFrame(), std::vector<std::string>{"interstitial_fail_loaded"});
    // The refusal leaves the first advertisement alone: host and scene still agree on the same
    // overlay.
    EXPECT_EQ(host.ads().openOverlay(), overlayOnScreen());

    // No scene at all.
    host.ads().shutdown();
    engine::Director::shared().reset();
    // Drops anything that the shutdown or the reset delivered, so that the list below can hold
    // just the new request's answer.
    notifications.clear();
    EXPECT_TRUE(plugin::Admob::getInstance()->showInterstitial());
    // With no scene running, the test empties the main-thread queue directly instead of driving a
    // whole frame; the failure travels through that queue.
    engine::Director::shared().getScheduler()->runFunctionsInMainThread();
    EXPECT_EQ(notifications, std::vector<std::string>{"interstitial_fail_loaded"});
}

TEST_F(Ads, AnAdvertisementThatLeavesWithItsSceneIsClosed) {
    ASSERT_TRUE(plugin::Admob::getInstance()->showInterstitial());
    nextFrame();
    engine::Director::shared().replaceScene(engine::Scene::create());
    frames(1);  // the scene change
    // Two frames are needed: the one before swaps the scenes, which takes the overlay away, and
    // this one delivers the notification raised by that.
    EXPECT_EQ(nextFrame(), std::vector<std::string>{"interstitial_closed"});
    EXPECT_EQ(host.ads().openOverlay(), nullptr);
    EXPECT_TRUE(application.trips.empty()) << "only the player's close is a return from the advertisement";
    // The fixture's pointer still names the replaced scene, so it is moved to the running one,
    // where the next overlay is added.
    scene = engine::Director::shared().getRunningScene();
    EXPECT_TRUE(plugin::Admob::getInstance()->showInterstitial());
    EXPECT_NE(scene->getChildByName(AdOverlay::NAME), nullptr);
}

TEST_F(Ads, TheBannerComesAndGoes) {
    plugin::Admob::getInstance()->showBanner(true);
    plugin::Admob::getInstance()->showBanner(true);
    // A lookup by name would be satisfied by one banner and hide a second, so the children are
    // counted to show that the repeated request added nothing.
    int banners = 0;
    for (engine::Node* child : scene->getChildren())
        if (child->getName() == DesktopAds::BANNER_NAME)
            ++banners;
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(host.ads().banner()->getContentSize().height, DesktopAds::BANNER_HEIGHT);
    plugin::Admob::getInstance()->showBanner(false);
    EXPECT_EQ(scene->getChildByName(DesktopAds::BANNER_NAME), nullptr);
    // Showing and hiding the banner raises none of the four interstitial notifications observed
    // here.
    EXPECT_TRUE(nextFrame().empty());
}

}  // namespace
