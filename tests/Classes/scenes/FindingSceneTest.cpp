// Matchmaking on the hand-advanced clock: the search counter, its time-out and the back
// button, a match (also one that comes after the time-out) up to the duel screen, the pot's
// count-up, the rejoin answers, the coin format, and screenshots at 338 × 600.
#include <cstdlib>

#include "Classes/controllers/DuelTestSupport.h"
#include "GlobalNames.h"
#include "data/LocalizedString.h"
#include "engine/image/Image.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/FindingScene.h"
#include "engine/ui/Helper.h"

namespace {

using namespace dueltest;

// The caller owns the returned reference, and deliver() gives it up. The default stake is odd on
// purpose for the pot check, while the screenshot test passes 5000 to get round amounts.
msocket::FindingResponse* match(long stake = 1001) {
    auto* r = new msocket::FindingResponse();
    r->success = true;
    r->gameId = 91;
    r->stake = stake;
    r->questionCount = 5;
    r->playerA = {ME, "Me", "3", 4, 1234567};
    r->playerB = {OPPONENT, "Rival Name", "8", 12, 12345678};
    return r;
}

// A test calls open() first, then moves time with tick() and hands server answers to the scene
// through deliver(). Results are read from the scene's widgets, from the shared UserData, and from
// the requests and screensShown lists. Ten ticks make one second of the search counter, so
// tick(60) is six seconds.
class FindingSceneTest : public DuelTest {
protected:
    void SetUp() override {
        DuelTest::SetUp();
        useTexts(2);
        auto* user = qozuser::UserData::shared();
        user->loggedIn = true;
        // With a limit of 8 the counter still shows 8 after 80 ticks, and the time-out comes at
        // 90.
        user->findingWaitSeconds = 8;
        user->me->coin = 1234567;
        user->me->level = 4;
        engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_FIND.key, false);
    }

    // The screen is a tagged child of the scene, not the scene itself, and the cast is unchecked,
    // so the tag must belong to a FindingScene. Running the scene already sends the first search
    // request.
    FindingScene* open() {
        engine::Scene* scene = FindingScene::createScene();
        finding = static_cast<FindingScene*>(scene->getChildByTag(FindingScene::SCREEN_TAG));
        engine::Director::shared().runWithScene(scene);
        return finding;
    }

    // Calls the scene's handler directly, with no socket in between, and then drops the creator's
    // reference. The caller must not touch the response afterwards. Needs open() first, since
    // finding is null until then.
    void deliver(msocket::IResponse* response) {
        finding->_receiveMsgResponse(response);
        response->release();
    }

    // Presses and lifts at the node's centre, converted to world space because the dispatcher
    // takes world points. A 100 × 40 node is touched at its local (50, 20).
    static void tapNode(engine::Node* node) {
        const engine::Size s = node->getContentSize();
        const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        engine::InputDispatcher::shared().touchBegan(0, p);
        engine::InputDispatcher::shared().touchEnded(0, p);
    }

    // Gives null while no scene runs, the scene is empty, or its first child is another screen, so
    // it can serve as the condition to poll while the duel is opening.
    OnlinePlayScene* runningDuel() const {
        engine::Scene* running = engine::Director::shared().getRunningScene();
        if (!running || running->getChildren().empty()) return nullptr;
        return dynamic_cast<OnlinePlayScene*>(running->getChildren().front());
    }

    // Does nothing unless QV_SCREENSHOT_DIR is set, so ordinary runs write no images. A failed
    // save fails the test but lets it go on.
    void screenshot(const std::string& name) {
        if (const char* dir = std::getenv("QV_SCREENSHOT_DIR")) {
            engine::Image shot;
            engine::utils::renderFrame(shot);
            EXPECT_TRUE(shot.saveToFile(std::string(dir) + "/" + name + ".png"));
        }
    }

    // Borrowed from the scene that open() ran, and stale once that scene is gone; call open()
    // again for a new one.
    FindingScene* finding = nullptr;
};

// Covers both sides of the first separator (999 and 1000) and a negative amount, whose sign must
// not count as a digit when grouping.
TEST(FindingSceneCoins, DotsBetweenGroupsOfThree) {
    const std::pair<long, const char*> cases[] = {{0, "0"},           {999, "999"},           {1000, "1.000"},
                                                  {1234, "1.234"},    {1234567, "1.234.567"}, {12345678, "12.345.678"},
                                                  {-25000, "-25.000"}};
    for (const auto& [coins, text] : cases) EXPECT_EQ(FindingScene::formatCoin(coins), text) << coins;
}

TEST_F(FindingSceneTest, SearchTimesOutOnTheNinthSecondAndBackCancelsOnce) {
    open();
    EXPECT_EQ(requests, std::vector<std::string>{"300003"});
    EXPECT_FALSE(finding->getBackButton()->isVisible());
    tick(10);
    EXPECT_EQ(finding->getSeconds(), 1);
    EXPECT_FALSE(finding->getBackButton()->isVisible()) << "the back button shows from the second tick on";
    tick(10);
    EXPECT_TRUE(finding->getBackButton()->isVisible());
    // 20 + 60 ticks make 8 seconds, equal to the limit, and the search must still be going.
    tick(60);
    EXPECT_EQ(finding->getSeconds(), 8);
    EXPECT_FALSE(finding->getWarningNode()->isVisible());
    tick(10);
    EXPECT_TRUE(finding->getWarningNode()->isVisible());
    EXPECT_EQ(finding->getWarningText()->getString(), LocalizedString("FINDING_WARNING_TIMEOUT_FIND_PLAYER"));
    EXPECT_EQ(finding->getSeconds(), 0);
    EXPECT_EQ(requests.size(), 1u) << "giving up sends nothing";
    screenshot("finding-timeout-English");

    tapNode(finding->getBackButton());
    // The second tap comes before any answer to the cancel request and must not send another one.
    tapNode(finding->getBackButton());
    EXPECT_EQ(requests, (std::vector<std::string>{"300003", "1103|0"}));
    auto* cancel = new msocket::CancelResponse();
    cancel->success = true;
    deliver(cancel);
    // The change to the home screen is checked after a tick, not straight after the answer.
    tick();
    EXPECT_EQ(screensShown, std::vector<std::string>{"home"});
}

TEST_F(FindingSceneTest, AMatchAfterTheTimeOutStillOpensTheDuel) {
    open();
    // Five ticks beyond the time-out at 90, so the warning is already up when the match arrives.
    tick(95);
    ASSERT_TRUE(finding->getWarningNode()->isVisible());
    deliver(match());
    auto* user = qozuser::UserData::shared();
    // The user data is checked before the next tick: the handler has to fill it at once, while the
    // widgets are checked after ticks.
    EXPECT_EQ(user->reconnectGameId, 91);
    EXPECT_EQ(user->gameId, 91);
    EXPECT_EQ(user->stake, 1001);
    EXPECT_FLOAT_EQ(user->matchMaxPoints, 50);
    EXPECT_EQ(user->opponent->id, OPPONENT);
    EXPECT_EQ(user->opponent->name, "Rival Name");
    EXPECT_EQ(user->opponent->loginType, qozuser::PlayerData::LOGIN_DEVICE);
    tick();
    EXPECT_FALSE(finding->getWarningNode()->isVisible());
    EXPECT_EQ(finding->getTitleText()->getString(), "Opponent found! 5 questions");
    tick(20);
    EXPECT_EQ(finding->getOpponentInfo().coinValue->getString(), "12,345,678");  // English groups with commas
    EXPECT_EQ(finding->getMyInfo().coinValue->getString(), "1,234,567");
    screenshot("finding-found-English");
    // The pot ends exactly at twice the stake although 2002 is not a multiple of 8.
    tick(25);
    // 2002 / 8 is 250.25, so eight whole steps of 250 would stop at 2000; the last value has to be
    // set to the full pot.
    EXPECT_EQ(finding->getPotLabel()->getString(), "2,002");
    // An assertion that stops the test, because the next line dereferences runningDuel().
    ASSERT_GE(ticksUntil([&] { return runningDuel() != nullptr; }, 40), 0);
    EXPECT_NE(dynamic_cast<ChanllengeController*>(runningDuel()->getController()), nullptr);
}

TEST_F(FindingSceneTest, RejoinAnswers) {
    open();
    auto* none = new msocket::ReconnectionResponse();
    none->success = true;
    none->reconnectKind = msocket::ReconnectionResponse::NO_GAME;
    deliver(none);
    // The second 300003 is the new search, sent by the same scene without reopening it.
    EXPECT_EQ(requests, (std::vector<std::string>{"300003", "300003"})) << "no game any more: search again";

    auto* duel = new msocket::ReconnectionResponse();
    duel->success = true;
    duel->reconnectKind = msocket::ReconnectionResponse::DUEL;
    duel->questionNumber = 3;
    duel->content = "still running";
    duel->answers = {"a", "b", "c", "d"};
    duel->remainingSeconds = 5;
    duel->questionCount = 5;
    duel->playerA = {ME, "Me", 100, "3", 2, false, 10};
    duel->playerB = {OPPONENT, "Rival", 100, "8", 2, false, 20};
    deliver(duel);
    ASSERT_GE(ticksUntil([&] { return runningDuel() != nullptr; }, 10), 0);
    OnlinePlayScene* play = runningDuel();
    tick(2);
    EXPECT_EQ(play->getQuestionText()->getString(), "still running");
    EXPECT_EQ(play->getQuestionNumber(), 3);
    EXPECT_TRUE(play->isClockRunning());
    // The two requests are the searches from above; rejoining must add none.
    EXPECT_EQ(requests.size(), 2u) << "no StartGameRequest for a rejoined duel";
}

TEST_F(FindingSceneTest, ScreenshotsInBothLanguages) {
    // Fixed height keeps 800 design units, so the scale is 600 / 800 = 0.75 and the visible width
    // is 338 / 0.75, about 451 units instead of 480. Widgets near the sides have less room here.
    engine::Director::shared().setFrameSize(engine::Size(338, 600));
    engine::Director::shared().setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    for (int lang : {1, 2}) {
        qozuser::UserData::shared()->langId = lang;
        // The language must change and the cached strings must go before open() builds the texts,
        // or the second round could show the first language.
        PurgeLocalizedStringCache();
        engine::Director::shared().reset();
        open();
        // 2.5 seconds: late enough for the back button, well before the time-out.
        tick(25);
        EXPECT_TRUE(finding->getBackButton()->isVisible());
        screenshot(std::string("finding-search-") + (lang == 1 ? "Vietnamese" : "English"));
        deliver(match(5000));
        tick(50);
        // Twice the stake of 5000, grouped with a dot in Vietnamese and a comma in English.
        EXPECT_EQ(finding->getPotLabel()->getString(), lang == 1 ? "10.000" : "10,000");
        screenshot(std::string("finding-found-") + (lang == 1 ? "Vietnamese" : "English"));
    }
}

}  // namespace
