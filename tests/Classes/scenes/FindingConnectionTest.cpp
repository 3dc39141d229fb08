// Matchmaking's connection handling against the real server: the hooks of the base scene
// (connect failure, disconnect, a sender's "connecting", the network's loss) shown inside the
// screen, the socket controller's own "connecting" notice ignored, the retry button logged in
// and not, a refused search that says why, and the server restarted under a searching player,
// which ends at the login flow.
#include "ScreenTestFixture.h"

#include "GlobalNames.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "msocket/SocketController.h"
#include "scenes/FindingScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

using namespace screentest;
using engine::automation::screen::isShown;
using qozuser::PlayerData;
using qozuser::UserData;

namespace {

constexpr char TIMER_KEY[] = "FindingScene::__timerTxtTick";

FindingScene* finding() {
    return runningScreen<FindingScene>();
}

bool searching() {
    FindingScene* screen = finding();
    return screen != nullptr && engine::Director::shared().getScheduler()->isScheduled(TIMER_KEY, screen);
}

class FindingConnectionTest : public ScreenTest {
public:
    // No bot joins a lone searcher, so the search runs until the test ends it.
    static void SetUpTestSuite() { startSuite({"--bot-after", "0"}); }

protected:
    // A device player logs in by itself, then opens matchmaking from the home screen.
    void openFinding() {
        installLanguage(2);
        storeAccount(2, PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        advance(0.5f);
        engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_FIND.key, false);
        ASSERT_TRUE(ScreenRouter::shared().go(screens::FINDING, ScreenTransition::NONE, 0));
        ASSERT_TRUE(driver.waitUntil("the search", [] { return finding() != nullptr && finding()->getSeconds() >= 1; }))
            << driver.failure();
    }

    static void dispatchNetwork(const char* payload) {
        engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_NETWORK,
                                                                             const_cast<char*>(payload));
    }

    static bool warningSays(const std::string& key) {
        FindingScene* screen = finding();
        return screen != nullptr && isShown(screen->getWarningNode()) &&
               screen->getWarningText()->getString() == LocalizedString(key.c_str());
    }
};

struct HookCase {
    const char* payload;
    bool warningShown;
    const char* warningKey;  // the warning's text when shown, or null for the layout's own
    bool searchRuns;
};

void PrintTo(const HookCase& c, std::ostream* out) {
    *out << c.payload;
}

class FindingHookTest : public FindingConnectionTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(FindingHookTest, EachConnectionEventShowsInsideTheScreen) {
    const HookCase& c = GetParam();
    openFinding();
    dispatchNetwork(c.payload);
    if (c.warningShown) {
        // A warning may come from the socket's own close, which runs on the controller's threads
        // in real time: waited for, not a tenth of a second of the hand clock.
        EXPECT_TRUE(driver.waitUntil("the warning", [] { return finding() != nullptr && isShown(finding()->getWarningNode()); }, 2.f))
            << driver.failure();
    } else {
        advance(0.1f);
    }
    FindingScene* screen = finding();
    ASSERT_NE(screen, nullptr) << "the screen stays";
    EXPECT_EQ(isShown(screen->getWarningNode()), c.warningShown);
    if (c.warningKey != nullptr) {
        EXPECT_TRUE(warningSays(c.warningKey)) << screen->getWarningText()->getString();
    }
    EXPECT_EQ(searching(), c.searchRuns);
    EXPECT_EQ(screen->getDialogLayer()->getChildrenCount(), 0u) << "no dialog: the screen shows it itself";
}

INSTANTIATE_TEST_SUITE_P(Payloads, FindingHookTest,
                         ::testing::Values(HookCase{global::SOCKET_CONNECT_FAIL, true, "FINDING_WARNING_CONNECT_ERROR", false},
                                           HookCase{global::SOCKET_DISCONNECT, true, nullptr, true},
                                           HookCase{global::SOCKET_CONNECTING, false, nullptr, true},
                                           HookCase{global::NETWORK_DISCONNECT, true, nullptr, true}));

// The socket controller announces its automatic attempts through the notification centre; the
// screen keeps the failure it shows instead of pretending to search again.
TEST_F(FindingConnectionTest, TheControllersConnectingNoticeLeavesTheFailureShown) {
    openFinding();
    dispatchNetwork(global::SOCKET_CONNECT_FAIL);
    advance(0.1f);
    ASSERT_TRUE(warningSays("FINDING_WARNING_CONNECT_ERROR"));
    engine::NotificationCenter::shared().postNotification(global::SOCKET_CONNECTING);
    advance(10.f);
    EXPECT_TRUE(warningSays("FINDING_WARNING_CONNECT_ERROR")) << "no search was sent, none is reported";
    EXPECT_FALSE(searching());
}

TEST_F(FindingConnectionTest, RetryLoggedInSearchesAgainAndWithoutALoginOpensTheConnection) {
    openFinding();
    dispatchNetwork(global::SOCKET_CONNECT_FAIL);
    advance(0.1f);
    const int searches = countLogged("Msg with Id: 300003");
    ASSERT_TRUE(driver.tap("connectfailwarnbtn")) << driver.failure();
    EXPECT_FALSE(isShown(finding()->getWarningNode()));
    EXPECT_TRUE(searching());
    // The server takes the second search: the player is queued once, its answer is silence.
    advance(1.f);
    EXPECT_EQ(countLogged("Msg with Id: 300003"), searches) << "no refusal of the search";

    // The connection is gone and nobody is logged in: retry opens it.
    msocket::SocketController::shared()->closeSync();
    UserData::shared()->loggedIn = false;
    dispatchNetwork(global::SOCKET_CONNECT_FAIL);
    advance(0.1f);
    ASSERT_TRUE(driver.tap("connectfailwarnbtn")) << driver.failure();
    EXPECT_TRUE(driver.waitUntil("the connection open", [] {
        return msocket::SocketController::shared()->getState() == msocket::SocketController::STATE_CONNECTED;
    })) << driver.failure();
}

TEST_F(FindingConnectionTest, NotLoggedInShowsTheWarningInsteadOfSearching) {
    openFinding();
    ASSERT_TRUE(ScreenRouter::shared().go(screens::HOME, ScreenTransition::NONE, 0));
    advance(0.2f);
    UserData::shared()->loggedIn = false;
    ASSERT_TRUE(ScreenRouter::shared().go(screens::FINDING, ScreenTransition::NONE, 0));
    advance(2.f);
    ASSERT_NE(finding(), nullptr);
    EXPECT_TRUE(isShown(finding()->getWarningNode()));
    EXPECT_FALSE(searching());
}

// The server restarts under a searching player: the reconnection finds no session to resume,
// and the screen ends at the login flow through the session dialog.
TEST_F(FindingConnectionTest, AServerRestartedUnderTheSearchEndsAtTheLogin) {
    openFinding();
    const int port = server().gamePort();
    server().kill();
    ASSERT_TRUE(server().start(scratch() / "server", {}, {"--bot-after", "0", "--game-port", std::to_string(port),
                                                          "--sandbox-url", sandbox().url(), "--allow-test-receipt-key", "on"}))
        << server().error();
    ASSERT_EQ(server().gamePort(), port);
    // The lost connection shows in the screen; the player retries, the connection reopens and
    // asks to resume a session the new server never had.
    ASSERT_TRUE(driver.waitShown("connectfailwarnbtn", 60.f)) << driver.failure();
    ASSERT_TRUE(driver.tap("connectfailwarnbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("reconnectbtn", 600.f)) << driver.failure();
    ASSERT_NE(finding(), nullptr);
    EXPECT_NE(finding()->getSessionInvalidDialog(), nullptr);
    ASSERT_TRUE(driver.tap("reconnectbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    EXPECT_EQ(SplashScene::running()->getStartMode(), SplashScene::LOGIN);
    EXPECT_TRUE(driver.waitShown("Button_2", 60.f)) << driver.failure();
}

// A stake larger than anybody's coins: the server refuses every search and says why; the
// screen says it too, with retry and back, instead of "no opponent" eight seconds later.
class FindingRefusedTest : public FindingConnectionTest {
public:
    static void SetUpTestSuite() { startSuite({"--bot-after", "0", "--stake", "900000000"}); }
};

TEST_F(FindingRefusedTest, ARefusedSearchShowsTheServersReason) {
    installLanguage(2);
    storeAccount(2, PlayerData::LOGIN_DEVICE);
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_FIND.key, false);
    ASSERT_TRUE(ScreenRouter::shared().go(screens::FINDING, ScreenTransition::NONE, 0));
    ASSERT_TRUE(driver.waitUntil(
        "the refusal shown", [] { return warningSays("FINDING_WARNING_NOT_ENOUGH_COINS"); }, 5.f))
        << driver.failure() << " " << (finding() ? finding()->getWarningText()->getString() : "");
    EXPECT_FALSE(searching());
    EXPECT_TRUE(isShown(finding()->getBackButton()));
    EXPECT_TRUE(isShown(finding()->getRetryButton()));
    screenshot("finding-refused-English");
}

}  // namespace
