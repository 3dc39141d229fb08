// A whole duel on screen against the real server's bot, played by taps as a person would:
// matchmaking, each question answered after a reading pause, an emoticon through the chat
// dialog coming back on the player's own side, the result screen with the coins the server
// settled, and a rematch through the continue button. Frames run at real speed here, because
// the server's question clock is real time.
#include <regex>

#include "Classes/scenes/ScreenTestFixture.h"
#include "data/UserData.h"
#include "msocket/SocketController.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "controllers/ChanllengeController.h"
#include "controllers/OnlineController.h"
#include "scenes/AnswerButton.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/OnlineResultScene.h"
#include "scenes/PlayerWrapper.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

namespace screentest {
namespace {

constexpr long STARTING_COINS = 5000;
constexpr long STAKE = 1000;
constexpr int QUESTIONS = 2;

class DuelScreenTest : public ScreenTest {
public:
    static std::vector<std::string> duelSettings() {
        return {"--bot-after",
                "1",
                "--duel-questions",
                std::to_string(QUESTIONS),
                "--question-seconds",
                "6",
                "--starting-coins",
                std::to_string(STARTING_COINS),
                "--stake",
                std::to_string(STAKE)};
    }
    static void SetUpTestSuite() { startSuite(duelSettings()); }

protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setRealTimeFrames(true);
    }
    void TearDown() override {
        setRealTimeFrames(false);
        ScreenTest::TearDown();
    }

    template <typename Screen>
    static Screen* running() {
        return runningScreen<Screen>();
    }

    // Logs in with a fresh device account and opens matchmaking by its router name (the home
    // screen's layout is not the duel's business).
    void reachMatchmaking() {
        installLanguage(2);
        storeAccount(2, 1);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen("Home", 60)) << driver.failure();
        ScreenRouter::shared().go(screens::FINDING, ScreenTransition::SLIDE_FROM_RIGHT, 0.3f);
        ASSERT_TRUE(driver.waitScreen("Finding")) << driver.failure();
    }
};

TEST_F(DuelScreenTest, AWholeDuelAgainstTheBotByTapsEndsOnTheResultAndARematchStartsTheNextDuel) {
    reachMatchmaking();
    ASSERT_TRUE(driver.waitScreen("OnlinePlay", 60)) << driver.failure();
    OnlinePlayScene* play = running<OnlinePlayScene>();
    ASSERT_NE(play, nullptr);

    int answered = 0;
    bool shotQuestion = false;
    while (!driver.waitScreen("OnlineResult", 0.5f)) {
        if (running<OnlinePlayScene>() != play)
            break;
        engine::ui::Button* first = play->getAnswerButtons()[answered % 4]->getButton();
        if (!first->isTouchEnabled() || !first->isVisible() || first->getOpacity() < 255)
            continue;
        advance(1.5f);  // read the question first
        if (!shotQuestion) {
            screenshot("duel-question");
            shotQuestion = true;
        }
        const int number = play->getQuestionNumber();
        ASSERT_TRUE(driver.tap("Panel_1/Button_" + std::to_string(answered % 4 + 1), 2)) << driver.failure();
        ++answered;
        // A second tap on the chosen answer changes nothing: the buttons are locked.
        advance(0.2f);
        for (auto* answer : play->getAnswerButtons())
            EXPECT_FALSE(answer->getButton()->isTouchEnabled());
        ASSERT_TRUE(driver.waitUntil(
            "the verdict", [play] { return play->getController()->isMyAnswered(); }, 10))
            << driver.failure();
        if (answered == 1) {
            screenshot("duel-verdict");
            // While the question closes, the chat: an emoticon goes to the server and comes
            // back on the player's own side.
            ASSERT_TRUE(driver.tap("Node_1/Button_5")) << driver.failure();
            ASSERT_TRUE(driver.waitShown("toplo/ListView_1/msg_1")) << driver.failure();
            screenshot("duel-chat");
            ASSERT_TRUE(driver.tap("toplo/:D")) << driver.failure();
            ASSERT_TRUE(driver.waitUntil("the emoticon on the left", [play] {
                return play->getLeftPlayer()->emoticonSprite->isVisible();
            })) << driver.failure();
            EXPECT_FALSE(play->getLeftPlayer()->chatBubble->isVisible());
        }
        ASSERT_TRUE(driver.waitUntil(
            "the next question or the end",
            [play, number] { return running<OnlinePlayScene>() != play || play->getQuestionNumber() != number; }, 30))
            << driver.failure();
    }
    ASSERT_TRUE(driver.waitScreen("OnlineResult", 30)) << driver.failure();
    EXPECT_EQ(answered, QUESTIONS);

    OnlineResultScene* result = running<OnlineResultScene>();
    ASSERT_NE(result, nullptr);
    auto* user = qozuser::UserData::shared();
    const long change = user->me->lastCoinChange;
    // The balance comes with the player's data the duel's end asks for.
    EXPECT_TRUE(driver.waitUntil(
        "the new balance", [user, change] { return user->me->coin == STARTING_COINS + change; }, 5))
        << user->me->coin;
    EXPECT_EQ(change, -user->opponent->lastCoinChange) << "a duel neither makes nor loses coins";
    EXPECT_EQ(result->getCoinValue()->getString(), OnlineResultScene::coinText(change));
    EXPECT_EQ(result->getOutcome(), OnlineResultScene::outcomeOf(change, user->opponent->lastCoinChange));
    // The ways on take touches once they have faded in, after the banner and the rewards.
    EXPECT_FALSE(result->getContinueButton()->isTouchEnabled());
    ASSERT_TRUE(driver.waitUntil(
        "the buttons", [result] { return result->getContinueButton()->isTouchEnabled(); }, 6))
        << driver.failure();
    screenshot("duel-result");
    EXPECT_EQ(result->getShareButton()->isVisible(), result->getOutcome() == OnlineResultScene::Outcome::WIN);

    // Rematch: the server accepts, the wait text shows, the bot agrees and the next duel opens.
    ASSERT_TRUE(driver.tap("continue")) << driver.failure();
    EXPECT_FALSE(result->getContinueButton()->isEnabled());
    ASSERT_TRUE(driver.waitUntil(
        "the wait text", [result] { return result->getWaitText()->isVisible(); }, 5))
        << driver.failure();
    ASSERT_TRUE(driver.waitScreen("OnlinePlay", 15)) << driver.failure();
}

TEST_F(DuelScreenTest, TheResultScreensBackButtonLeavesTheDuelAndGoesHome) {
    reachMatchmaking();
    ASSERT_TRUE(driver.waitScreen("OnlinePlay", 60)) << driver.failure();
    // Nobody answers: the server closes every question on its clock.
    ASSERT_TRUE(driver.waitScreen("OnlineResult", 60)) << driver.failure();
    auto* user = qozuser::UserData::shared();
    // The bot may have won or (both without points) drawn; either way no coin is made or lost.
    EXPECT_EQ(user->me->lastCoinChange, -user->opponent->lastCoinChange);
    EXPECT_LE(user->me->lastCoinChange, 0) << "a player who never answered cannot win";
    EXPECT_TRUE(driver.waitUntil(
        "the new balance", [user] { return user->me->coin == STARTING_COINS + user->me->lastCoinChange; }, 5))
        << user->me->coin;
    ASSERT_TRUE(driver.tap("backbtn", 6)) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_TRUE(logged("Data need send: {\"v\":\"1103")) << "a CancelGameRequest went out";
}

// A server whose reading time (2 s after a question's clock starts) is longer than the answers
// take to appear, so that the first tap is too soon however loaded the machine is.
class EarlyAnswerTest : public DuelScreenTest {
public:
    static void SetUpTestSuite() {
        std::vector<std::string> settings = duelSettings();
        settings.insert(settings.end(), {"--min-answer-ms", "2000"});
        startSuite(settings);
    }
};

// A quick player taps the moment the answers take touches, before the server's reading time
// after the question's clock has passed: the server refuses that answer as too fast, and the
// choice goes again until it is judged, within the same question.
TEST_F(EarlyAnswerTest, AnAnswerTappedTheMomentTheButtonsAppearIsStillJudged) {
    reachMatchmaking();
    ASSERT_TRUE(driver.waitScreen("OnlinePlay", 60)) << driver.failure();
    OnlinePlayScene* play = running<OnlinePlayScene>();
    ASSERT_NE(play, nullptr);
    const int refusedBefore = countLogged("came too soon for the server");
    ASSERT_TRUE(driver.tap("Panel_1/Button_1", 20)) << driver.failure();
    const int number = play->getQuestionNumber();
    auto* duel = dynamic_cast<ChanllengeController*>(play->getController());
    ASSERT_NE(duel, nullptr);
    // (Once both have answered the server sends the next question at once, so the screen may
    // have moved on by the time the test looks: the controller remembers which was judged.)
    ASSERT_TRUE(driver.waitUntil(
        "the verdict", [duel] { return duel->getJudgedQuestion() != 0; }, 10))
        << driver.failure();
    EXPECT_EQ(duel->getJudgedQuestion(), number) << "judged within the question it was given for";
    EXPECT_GT(countLogged("came too soon for the server"), refusedBefore) << "the first answer was not early";
}

TEST_F(DuelScreenTest, AConnectionDroppedMidQuestionComesBackWithinTheGraceAndTheDuelGoesOn) {
    reachMatchmaking();
    ASSERT_TRUE(driver.waitScreen("OnlinePlay", 60)) << driver.failure();
    OnlinePlayScene* play = running<OnlinePlayScene>();
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(driver.waitUntil(
        "the first question's clock", [play] { return play->isClockRunning(); }, 20))
        << driver.failure();
    msocket::SocketController* socket = msocket::SocketController::shared();
    socket->close();
    advance(1.0f);
    socket->open();
    // The server answers the reconnection with the running duel: same screen, the clock runs
    // on, and the duel reaches its end.
    ASSERT_TRUE(driver.waitUntil(
        "the reconnection", [this] { return logged("Receive Socket reconnected"); }, 20))
        << driver.failure();
    EXPECT_EQ(running<OnlinePlayScene>(), play);
    EXPECT_TRUE(driver.waitUntil(
        "the clock running again", [play] { return play->isClockRunning(); }, 20))
        << driver.failure();
    ASSERT_TRUE(driver.waitScreen("OnlineResult", 60)) << driver.failure();
    auto* user = qozuser::UserData::shared();
    EXPECT_EQ(user->me->lastCoinChange, -user->opponent->lastCoinChange);
    EXPECT_TRUE(driver.waitUntil(
        "the new balance", [user] { return user->me->coin == STARTING_COINS + user->me->lastCoinChange; }, 5))
        << user->me->coin;
}

TEST_F(DuelScreenTest, AServerThatVanishesMidDuelEndsOnTheLoginScreen) {
    reachMatchmaking();
    ASSERT_TRUE(driver.waitScreen("OnlinePlay", 60)) << driver.failure();
    OnlinePlayScene* play = running<OnlinePlayScene>();
    ASSERT_TRUE(driver.waitUntil(
        "the first question's clock", [play] { return play->isClockRunning(); }, 20))
        << driver.failure();
    server().kill();
    // Nothing reports a server that vanished: the clock runs out, the screen hears nothing
    // more, pings, the socket gives up after its retries and the player is back at the login.
    const bool atLogin = driver.waitScreen("Splash", 60);
    // The next tests of this suite need a server again.
    ASSERT_TRUE(server().start(scratch() / "server-again", {}, duelSettings())) << server().error();
    ASSERT_TRUE(atLogin) << driver.failure();
    EXPECT_TRUE(logged("no word from the server since the clock ran out"));
}

}  // namespace
}  // namespace screentest
