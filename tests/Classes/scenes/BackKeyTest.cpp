// The back key as an Android player expects it, against the real server: on the leaderboard, the
// coin shop, the invitations and matchmaking it is the screen's back button (matchmaking's only
// once that button shows, and then it cancels the search as the button does); over the home
// screen it closes the topmost window that has a close button, and the home screen does not
// take that press as the first of its two to leave.
#include "ScreenTestFixture.h"

#include "GlobalNames.h"
#include "base/widget/BaseDialog.h"
#include "data/UserData.h"
#include "engine/input/EventKeyboard.h"
#include "engine/platform/UserDefault.h"
#include "scenes/BaseScene.h"
#include "scenes/FindingScene.h"
#include "scenes/HomeScene.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

using namespace screentest;
using engine::EventKeyboard;

namespace {

class ScreenBackKeyTest : public ScreenTest {
public:
    // No bot: a search runs until the player leaves it.
    static void SetUpTestSuite() { startSuite({"--bot-after", "0"}); }

protected:
    void reachHome(bool social) {
        engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_USER.key, false);
        engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_FIND.key, false);
        installLanguage(2);
        if (social) {
            useSocialNetwork("linh@sandbox.test");
            storeAccount(2, 0);
            startSplash(SplashScene::LOAD_RESOURCE);
            ASSERT_TRUE(driver.tap("Panel_1/Button_1")) << driver.failure();
        } else {
            storeAccount(2, qozuser::PlayerData::LOGIN_DEVICE);
            startSplash(SplashScene::LOAD_RESOURCE);
        }
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        advance(0.5f);
    }
    bool back() { return driver.key(EventKeyboard::KeyCode::KEY_BACK); }
};

struct ScreenBackCase {
    const char* screen;
    bool social;
    float settle;  // matchmaking's back button shows from the second tick of its counter on
};

void PrintTo(const ScreenBackCase& c, std::ostream* out) {
    *out << c.screen;
}

class BackKeyOnScreen : public ScreenBackKeyTest, public ::testing::WithParamInterface<ScreenBackCase> {};

TEST_P(BackKeyOnScreen, IsTheScreensBackButton) {
    const ScreenBackCase& c = GetParam();
    reachHome(c.social);
    ASSERT_TRUE(ScreenRouter::shared().go(c.screen, ScreenTransition::NONE, 0));
    ASSERT_TRUE(driver.waitScreen(c.screen)) << driver.failure();
    advance(c.settle);
    ASSERT_TRUE(back());
    EXPECT_TRUE(driver.waitScreen(screens::HOME, 30.f)) << driver.failure();
}

INSTANTIATE_TEST_SUITE_P(Screens, BackKeyOnScreen,
                         ::testing::Values(ScreenBackCase{screens::RANKING, false, 0.5f},
                                           ScreenBackCase{screens::CHARGING, false, 0.5f},
                                           ScreenBackCase{screens::INVITE, true, 0.5f},
                                           ScreenBackCase{screens::FINDING, false, 2.5f}));

// Before its back button shows, matchmaking lets the key go by: the search goes on.
TEST_F(ScreenBackKeyTest, MatchmakingIgnoresTheKeyUntilItsBackButtonShows) {
    reachHome(false);
    ASSERT_TRUE(ScreenRouter::shared().go(screens::FINDING, ScreenTransition::NONE, 0));
    ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
    advance(0.3f);
    ASSERT_TRUE(back());
    advance(1.f);
    EXPECT_EQ(engine::automation::screen::currentName(), screens::FINDING);
}

TEST_F(ScreenBackKeyTest, OverTheHomeScreenItClosesTheTopWindowOnly) {
    int ends = 0;
    screenhooks::current().endApplication = [&ends] { ++ends; };
    reachHome(false);
    auto* home = runningScreen<HomeScene>();
    ASSERT_NE(home, nullptr);
    DialogArguments arguments;
    arguments.owner = home;
    BaseDialog* settings = ScreenRouter::shared().createDialog(dialogs::SETTING, arguments);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->getCloseButton(), nullptr);
    settings->show(home->getDialogLayer());
    advance(0.6f);
    ASSERT_EQ(home->getDialogLayer()->getChildrenCount(), 1u);
    ASSERT_TRUE(back());
    EXPECT_EQ(home->getDialogLayer()->getChildrenCount(), 0u) << "the window closed";
    // The press was the window's: a second one within the exit window is the home screen's first.
    ASSERT_TRUE(back());
    EXPECT_EQ(ends, 0);
    ASSERT_TRUE(back());
    EXPECT_EQ(ends, 1);
}

}  // namespace
