// The duel's state machine on the hand-advanced clock: the tick-by-tick dwell timing of both
// controllers, the order of the requests, every response handler (from a table where the cases
// are alike) and the resumption after a reconnection.
#include <atomic>
#include <thread>

#include "DuelTestSupport.h"
#include "GlobalNames.h"
#include "controllers/TutorialOnlineController.h"
#include "engine/base/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/scene/Sprite.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SyncTimeResponse.h"
#include "scenes/AnswerButton.h"
#include "scenes/PlayerWrapper.h"

namespace {

using namespace dueltest;
using State = OnlineController::GameState;

// Responses as the receiving thread would deliver them; each helper returns a new reference.
msocket::QuestionResponse* question(int number, const std::string& text, bool withResults = false) {
    // The caller owns the one reference made here. The answers are built from the text, so
    // question(1, "first") has "first a" to "first d", and a check of any title tells which
    // question is on screen.
    auto* r = new msocket::QuestionResponse();
    r->success = true;
    r->questionNumber = number;
    r->content = text;
    r->answers = {text + " a", text + " b", text + " c", text + " d"};
    if (withResults) {
        // The opponent is player A here, so the local player's numbers are the B fields.
        r->resultCount = 2;
        // The two players get different choices and points, so a handler that mixed up the sides
        // would show up in the checks.
        r->rightAnswer = 2;
        r->userIdA = OPPONENT;
        r->choiceA = 1;
        r->pointsA = 10;
        r->userIdB = ME;
        r->choiceB = 2;
        r->pointsB = 20;
    }
    return r;
}

// Points are what this one verdict adds to the user's score: after two hundred verdicts of 1 point
// each, the opponent stands at 200.
msocket::AnswerResponse* verdict(long user, bool right, int points) {
    auto* r = new msocket::AnswerResponse();
    r->success = true;
    r->userId = user;
    r->right = right;
    r->points = points;
    return r;
}

msocket::MissionEndResponse* duelEnd(bool success) {
    auto* r = new msocket::MissionEndResponse();
    r->success = success;
    r->endKind = 2;
    r->gameId = GAME;
    r->rightAnswer = 3;
    // An unsuccessful end carries no player records, so its handler has to manage with an empty
    // list.
    if (success) {
        for (long user : {OPPONENT, ME}) {
            auto* p = new msocket::MissionEndResponse::Player();
            p->userId = user;
            p->coinChange = user == ME ? 500 : -500;
            p->expGained = user == ME ? 30 : 10;
            p->points = user == ME ? 40 : 20;
            p->choice = user == ME ? 3 : 0;
            p->flagA = user == ME;
            r->players.push_back(p);
        }
    }
    return r;
}

// Kind 2 stands for a duel that can be resumed and -1 for one that no longer exists. Question 4,
// its 6 remaining seconds and the texts "r1" to "r4" differ from anything startAndAsk puts on
// screen, so restored data can't be mistaken for old data.
msocket::ReconnectionResponse* rejoin(int kind, bool success = true) {
    auto* r = new msocket::ReconnectionResponse();
    r->success = success;
    r->reconnectKind = kind;
    r->gameId = GAME;
    r->questionNumber = 4;
    r->content = "rejoined";
    r->answers = {"r1", "r2", "r3", "r4"};
    r->remainingSeconds = 6;
    r->questionCount = 7;
    // The local player is the B side here, as in question(), so the restored scores must come out
    // as 10 for this side and 30 for the opponent.
    r->playerA = {OPPONENT, "Back", 4000, "avatar-of-a-social-user", 9, true, 30};
    r->playerB = {ME, "Me", 1200, "3", 4, false, 10};
    return r;
}

// The members are public because the lambdas in the parameter tables below, which are not members
// of the fixture, call deliver through a reference to it.
class ChanllengeControllerTest : public DuelTest {
public:
    void SetUp() override {
        DuelTest::SetUp();
        duel = ChanllengeController::create();
        show(duel);
    }

    // Calls the handler directly on the test's own thread, so a state it sets can be checked
    // before the next tick, while drawing and posted work still need one. The helper's reference
    // is let go here, so the response must not be used after this call.
    void deliver(msocket::IResponse* response) {
        duel->__receiveMsgResponse(response);
        response->release();
    }

    // From the transition's end to the first question on screen, answers open.
    void startAndAsk() {
        // One tick draws STARTGAME and sixteen more use up its 1.5 s dwell, so the request goes
        // out on the seventeenth.
        tick(17);
        ASSERT_EQ(requests, std::vector<std::string>{"1108|77"});
        deliver(question(1, "first"));
        // One tick draws the question, thirteen wait out its dwell and one more draws ANSWERING: 1
        // + 13 + 1 = 15. On return the dwell of ANSWERING has only begun, so the game state is
        // WAITING; tests that need IDLE tick twice more.
        ASSERT_EQ(ticksUntil([&] { return duel->getHandledState() == State::ANSWERING; }), 15);
    }

    ChanllengeController* duel = nullptr;
};

TEST_F(ChanllengeControllerTest, StartGameRequestGoesOutOnTheTickAfterOneAndAHalfSecondsOfDwell) {
    EXPECT_EQ(duel->getGameState(), State::STARTGAME);
    EXPECT_TRUE(logged("GameState = STARTGAME"));
    tick();
    // The two getters differ on purpose: the handled state is the one last drawn, while the game
    // state moves on to WAITING as soon as the drawing is done and stays there for the dwell.
    EXPECT_EQ(duel->getHandledState(), State::STARTGAME);
    EXPECT_EQ(duel->getGameState(), State::WAITING);
    // 1.5 s counted on the float clock is exceeded on the 16th waiting tick.
    tick(15);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(duel->getGameState(), State::WAITING);
    tick();
    EXPECT_EQ(requests, std::vector<std::string>{"1108|77"});
    EXPECT_EQ(duel->getGameState(), State::IDLE);
    // IDLE is set directly and not through changeGameState, which is what writes the log line.
    EXPECT_FALSE(logged("GameState = IDLE"));
    tick(30);
    EXPECT_EQ(requests.size(), 1u) << "the start is asked for once";
}

// Each dwell ends on the first tick at which its clock exceeds the limit; the row's exit either
// goes through changeGameState (logged) or sets the state directly.
struct DwellCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Brings the duel into the state under test, either by a call on the controller or by a
    // response delivered through the fixture.
    std::function<void(ChanllengeControllerTest&, ChanllengeController*)> enter;
    State handled;
    int waitingTicks;  // ticks after the one that drew the state
    State after;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ChanllengeDwellTest : public ChanllengeControllerTest, public ::testing::WithParamInterface<DwellCase> {};

// Looks at the state one tick before the limit and again on the limit, so a dwell that is a tick
// too short fails as surely as one that is a tick too long.
TEST_P(ChanllengeDwellTest, EndsOnTheTickThatExceedsTheLimit) {
    const DwellCase& c = GetParam();
    startAndAsk();
    c.enter(*this, duel);
    // This tick draws the entered state and starts its dwell; it is not counted in waitingTicks.
    tick();
    ASSERT_EQ(duel->getHandledState(), c.handled);
    ASSERT_EQ(duel->getGameState(), State::WAITING);
    tick(c.waitingTicks - 1);
    EXPECT_EQ(duel->getGameState(), State::WAITING) << "one tick early";
    tick();
    EXPECT_EQ(duel->getGameState(), c.after);
    // The clock must be back at zero, or the next dwell would start with time already used up.
    EXPECT_FLOAT_EQ(duel->getStateTime(), 0);
}

// At 0.1 s a tick, a dwell ends one tick after its limit is reached: 0.1 s takes 2 ticks, 1.5 s
// takes 16 and 2.0 s takes 21. A change to a dwell time in the controller needs its row here
// changed too, along with the tick counts written out in the other tests.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChanllengeDwellTest,
    ::testing::Values(
        DwellCase{"Answered", [](auto&, auto* d) { d->excuteClickedAnswerButton(0); }, State::ANSWERED, 2, State::IDLE},
        DwellCase{"Right", [](auto& t, auto*) { t.deliver(verdict(ME, true, 10)); }, State::RIGHT, 21, State::IDLE},
        DwellCase{"Wrong", [](auto& t, auto*) { t.deliver(verdict(ME, false, 0)); }, State::WRONG, 21, State::IDLE},
        DwellCase{"ClosingThenNextQuestion", [](auto& t, auto*) { t.deliver(question(2, "second", true)); },
                  State::OVER_QUESTION_WITH_ANSWERED, 16, State::SHOWING_QUESTION},
        DwellCase{"ClosingThenGameOver",
                  [](auto& t, auto*) {
                      // The order matters: the question starts the closing display, and the end
                      // that arrives during it only changes where the dwell leads, to GAMEOVER
                      // instead of the second question.
                      t.deliver(question(2, "second", true));
                      t.deliver(duelEnd(false));
                  },
                  State::OVER_QUESTION_WITH_ANSWERED, 16, State::GAMEOVER},
        DwellCase{"ShowingQuestion", [](auto& t, auto*) { t.deliver(question(2, "second")); }, State::SHOWING_QUESTION, 13,
                  State::ANSWERING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChanllengeControllerTest, AWholeQuestionTickByTick) {
    startAndAsk();
    EXPECT_TRUE(logged("GameState = SHOWING_QUESTION"));
    EXPECT_TRUE(logged("GameState = ANSWERING"));
    EXPECT_TRUE(play->isClockRunning());
    EXPECT_EQ(play->getQuestionText()->getString(), "first");
    EXPECT_EQ(play->getAnswerButtons()[3]->getButton()->getTitleText(), "first d");
    // The 0.1 s dwell of ANSWERING ends on the second tick after it was drawn.
    tick();
    EXPECT_EQ(duel->getGameState(), State::WAITING);
    tick();
    EXPECT_EQ(duel->getGameState(), State::IDLE);

    duel->excuteClickedAnswerButton(2);
    // The choice is sent counted from one, followed by the question number: button index 2 on
    // question 1 gives "3,1".
    EXPECT_EQ(requests.back(), "62|77,3,1");
    tick();
    // Button 2 is left out because it is the one that was tapped; the check is that the other
    // three are locked once ANSWERED has been drawn.
    for (int i : {0, 1, 3}) EXPECT_FALSE(play->getAnswerButtons()[i]->getButton()->isTouchEnabled()) << i;

    // The opponent's verdict changes nothing in the state machine.
    tick(5);
    const State before = duel->getGameState();
    deliver(verdict(OPPONENT, false, 0));
    tick();
    EXPECT_EQ(duel->getGameState(), before);
    EXPECT_TRUE(play->getRightPlayer()->answeredIcon->isVisible());

    deliver(verdict(ME, true, 20));
    EXPECT_EQ(duel->getGameState(), State::RIGHT);
    EXPECT_FLOAT_EQ(duel->getMyPoint(), 20);
    // Longer than the 21 ticks of the verdict's dwell, so the next question arrives while the duel
    // is idle.
    tick(30);

    // The next question closes this one: the results are matched to the players by id.
    deliver(question(2, "second", true));
    // The results carry totals that replace the scores: the verdict had already given 20, and
    // adding the 20 from the results would make 40. The opponent's 10 comes from the results
    // alone, as the earlier verdict was worth 0.
    EXPECT_FLOAT_EQ(duel->getMyPoint(), 20);
    EXPECT_FLOAT_EQ(duel->getOpponentPoint(), 10);
    EXPECT_EQ(duel->getMyChoice(), 2);
    EXPECT_EQ(duel->getOpponentChoice(), 1);
    EXPECT_EQ(duel->getRightAnswer(), 2);
    EXPECT_EQ(duel->getGameState(), State::OVER_QUESTION_WITH_ANSWERED);
    // The number changes on delivery, ahead of the text, which stays on the closed question until
    // the dwell is over.
    EXPECT_EQ(play->getQuestionNumber(), 2);
    // The closing display still shows the closed question; the new one follows its dwell.
    tick();
    EXPECT_EQ(play->getQuestionText()->getString(), "first");
    EXPECT_FALSE(play->isClockRunning());
    // Sixteen ticks finish the closing dwell, and the seventeenth draws the new question.
    ASSERT_EQ(ticksUntil([&] { return duel->getHandledState() == State::SHOWING_QUESTION; }), 17);
    EXPECT_EQ(play->getQuestionText()->getString(), "second");
    EXPECT_EQ(play->getAnswerButtons()[0]->getButton()->getTitleText(), "second a");
    EXPECT_FALSE(duel->isMyAnswered()) << "a new question forgets the old verdict";
}

TEST_F(ChanllengeControllerTest, ATapDuringTheClosingDisplaySendsTheAnswerButKeepsTheState) {
    startAndAsk();
    deliver(question(2, "second", true));
    tick();
    ASSERT_EQ(duel->getHandledState(), State::OVER_QUESTION_WITH_ANSWERED);
    duel->excuteClickedAnswerButton(1);
    // The request names question 2 although the first is still on screen, because the controller
    // took over the new number when the question was delivered.
    EXPECT_EQ(requests.back(), "62|77,2,2");
    // Had the tap changed the state to ANSWERED, the closing dwell would have been cut off and the
    // second question would not follow from it.
    EXPECT_EQ(duel->getGameState(), State::WAITING);
}

TEST_F(ChanllengeControllerTest, TheDuelsEndDuringTheClosingDisplayDoesNotRestartIt) {
    startAndAsk();
    deliver(question(2, "second", true));
    // One tick draws the closing display and four count on its clock, which leaves twelve of the
    // sixteen waiting ticks.
    tick(5);
    const float clock = duel->getStateTime();
    deliver(duelEnd(true));
    EXPECT_EQ(requests.back(), "300005|1001");
    EXPECT_EQ(duel->getGameState(), State::WAITING);
    EXPECT_FLOAT_EQ(duel->getStateTime(), clock);
    // Ordered by id: the local player is the second record.
    EXPECT_FLOAT_EQ(duel->getMyPoint(), 40);
    EXPECT_FLOAT_EQ(duel->getOpponentPoint(), 20);
    EXPECT_EQ(duel->getMyChoice(), 3);
    EXPECT_EQ(duel->getOpponentChoice(), 0);
    auto* user = qozuser::UserData::shared();
    EXPECT_EQ(user->me->lastCoinChange, 500);
    EXPECT_EQ(user->me->lastExpGained, 30);
    EXPECT_TRUE(user->me->lastFlagA);
    EXPECT_EQ(user->opponent->lastCoinChange, -500);
    // Twelve remaining ticks and one to draw GAMEOVER make 13; a restarted dwell would take
    // longer. Both conditions are needed because showing the result puts the handled state back to
    // NONE within the same tick.
    ASSERT_EQ(ticksUntil([&] { return duel->getHandledState() == State::GAMEOVER || screensShown.size() > 0; }), 13);
    EXPECT_EQ(screensShown, std::vector<std::string>{"result"});
}

TEST_F(ChanllengeControllerTest, TheDuelsEndAfterTheLastVerdictStartsTheClosingDisplay) {
    startAndAsk();
    deliver(verdict(ME, false, 0));
    // The 21-tick dwell of the verdict is still running here, so the end has to cut it short
    // instead of waiting for it.
    tick(3);
    deliver(duelEnd(true));
    EXPECT_EQ(duel->getGameState(), State::OVER_QUESTION_WITH_ANSWERED);
    EXPECT_EQ(duel->getRightAnswer(), 3);
    tick();
    EXPECT_EQ(duel->getHandledState(), State::OVER_QUESTION_WITH_ANSWERED);
    // Again sixteen ticks of closing dwell and one for GAMEOVER, which opens the result screen.
    EXPECT_EQ(ticksUntil([&] { return !screensShown.empty(); }), 17);
    EXPECT_EQ(duel->getGameState(), State::WAITING);
    EXPECT_EQ(duel->getHandledState(), State::NONE) << "the result screen takes over";
}

// The opponent leaves the result room while this side still shows the last verdict: the duel
// goes on to its result (with the coins it settled), which is told that the opponent left.
TEST_F(ChanllengeControllerTest, AnOpponentLeavingAfterTheDuelsEndLeadsToTheResultNotHome) {
    startAndAsk();
    deliver(verdict(ME, false, 0));
    tick(3);
    deliver(duelEnd(true));
    // The same response sends a running duel home, as ChanllengeHomeTest shows; what makes the
    // difference here is that the duel's end arrived first.
    deliver(new msocket::CancelResponse());
    EXPECT_GT(ticksUntil([&] { return !screensShown.empty(); }), 0);
    EXPECT_EQ(screensShown, std::vector<std::string>{"result"});
    EXPECT_TRUE(qozuser::UserData::shared()->opponentLeftAfterEnd);
    // The next duel starts without the old news.
    ChanllengeController::create()->release();
    // Creating a controller is enough to clear the flag; it needs no scene and no tick.
    EXPECT_FALSE(qozuser::UserData::shared()->opponentLeftAfterEnd);
}

TEST_F(ChanllengeControllerTest, AnUnsuccessfulDuelsEndStillMarksTheDuelOverAndRefreshesThePlayer) {
    startAndAsk();
    // Lets the dwell of ANSWERING run out, so that the IDLE checked below can't be a state still
    // on its way.
    tick(2);
    deliver(duelEnd(false));
    EXPECT_TRUE(duel->isGameOverReceived());
    EXPECT_EQ(requests.back(), "300005|1001");
    EXPECT_EQ(duel->getGameState(), State::IDLE) << "no closing display is started by it";
}

// Responses that must leave the state machine alone.
struct IgnoredCase {
    const char* name;
    // A function and not a ready object, because the table is built when the tests are registered,
    // while each test needs a fresh response whose one reference deliver gives up.
    std::function<msocket::IResponse*()> make;
};

class ChanllengeIgnoredTest : public ChanllengeControllerTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(ChanllengeIgnoredTest, LeavesStateClockAndPointsAlone) {
    startAndAsk();
    // The duel must be idle before the response comes in; otherwise the end of a dwell could hide
    // or imitate a change made by the response.
    tick(2);
    const int remaining = play->getRemainingTime();
    const size_t sent = requests.size();
    deliver(GetParam().make());
    // Gives work posted to the main thread its chance to run, so a change that comes late is
    // caught as well.
    tick();
    EXPECT_EQ(duel->getGameState(), State::IDLE);
    EXPECT_FLOAT_EQ(duel->getMyPoint(), 0);
    EXPECT_EQ(play->getRemainingTime(), remaining);
    EXPECT_EQ(requests.size(), sent);
    EXPECT_EQ(play->getQuestionText()->getString(), "first");
    EXPECT_TRUE(screensShown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Responses, ChanllengeIgnoredTest,
    ::testing::Values(IgnoredCase{"FailedQuestion",
                                  [] {
                                      // Valid in everything but the success flag, so only that
                                      // flag can be the reason for ignoring it.
                                      auto* r = question(5, "bad");
                                      r->success = false;
                                      return r;
                                  }},
                      IgnoredCase{"FailedVerdict",
                                  [] {
                                      auto* r = verdict(ME, true, 10);
                                      r->success = false;
                                      return r;
                                  }},
                      IgnoredCase{"FailedSyncTime",
                                  [] {
                                      auto* r = new msocket::SyncTimeResponse();
                                      // Differs from the time left on the running clock, so a
                                      // value wrongly taken over would be seen.
                                      r->remainingSeconds = 2;
                                      return r;
                                  }},
                      IgnoredCase{"AnotherGamesEnd",
                                  [] {
                                      auto* r = duelEnd(true);
                                      // A successful end with full player records, so the game id
                                      // alone has to keep it out.
                                      r->gameId = GAME + 1;
                                      return r;
                                  }},
                      IgnoredCase{"OtherKind", [] { return static_cast<msocket::IResponse*>(new msocket::ChatResponse()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChanllengeControllerTest, SyncTimeSetsTheClockOnTheMainThread) {
    startAndAsk();
    auto* sync = new msocket::SyncTimeResponse();
    sync->success = true;
    sync->remainingSeconds = 4;
    deliver(sync);
    // The log line is written on delivery, while the clock itself is still unchanged.
    EXPECT_TRUE(logged("Quetion time on client: 10 and on server: 4"));
    EXPECT_EQ(play->getRemainingTime(), 10) << "set by the posted work, not on the receiving thread";
    tick();
    EXPECT_EQ(play->getRemainingTime(), 4);
}

// The answers that end the duel by going home, and the slide each uses.
struct HomeCase {
    const char* name;
    std::function<msocket::IResponse*()> make;
};

class ChanllengeHomeTest : public ChanllengeControllerTest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(ChanllengeHomeTest, GoesHomeWithoutSending) {
    startAndAsk();
    const size_t sent = requests.size();
    deliver(GetParam().make());
    EXPECT_TRUE(screensShown.empty()) << "the switch is posted to the main thread";
    tick();
    EXPECT_EQ(screensShown, std::vector<std::string>{"home"});
    EXPECT_EQ(requests.size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Responses, ChanllengeHomeTest,
                         ::testing::Values(HomeCase{"Cancel", [] { return static_cast<msocket::IResponse*>(new msocket::CancelResponse()); }},
                                           HomeCase{"NoGameAnyMore", [] { return static_cast<msocket::IResponse*>(rejoin(-1)); }},
                                           HomeCase{"FailedRejoin", [] { return static_cast<msocket::IResponse*>(rejoin(2, false)); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChanllengeControllerTest, AReconnectionAnswerDuringTheDuelShowsTheNewQuestionWhole) {
    startAndAsk();
    deliver(rejoin(2));
    // The question is put up at once: there is neither a closing display nor a dwell of
    // SHOWING_QUESTION, and one tick is enough to draw its text and all four answers.
    EXPECT_EQ(duel->getGameState(), State::IDLE);
    EXPECT_EQ(play->getQuestionNumber(), 4);
    EXPECT_EQ(play->getRemainingTime(), 6);
    tick();
    EXPECT_EQ(play->getQuestionText()->getString(), "rejoined");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(play->getAnswerButtons()[i]->getButton()->getTitleText(), "r" + std::to_string(i + 1));
    }
    EXPECT_TRUE(play->isClockRunning());
}

TEST_F(ChanllengeControllerTest, ChatGoesToTheSendersSide) {
    // A chat text equal to a loaded entry is shown as an emoticon and any other text in the
    // bubble, so the list has to be there before the first message.
    qozuser::UserData::shared()->loadEmoticons({engine::Value("(smile)"), engine::Value("(cry)")});
    struct {
        long user;
        const char* text;
        bool bubble;  // else the emoticon
        bool left;
    } cases[] = {{ME, "Hello \"there\"", true, true}, {OPPONENT, "(cry)", false, false}, {OPPONENT, "gg", true, false}};
    for (const auto& c : cases) {
        auto* chat = new msocket::ChatResponse();
        chat->userId = c.user;
        chat->text = c.text;
        deliver(chat);
        tick();
        PlayerWrapper* side = c.left ? play->getLeftPlayer() : play->getRightPlayer();
        EXPECT_EQ(side->chatBubble->isVisible(), c.bubble) << c.text;
        EXPECT_EQ(side->emoticonSprite->isVisible(), !c.bubble) << c.text;
        if (c.bubble) {
            EXPECT_EQ(side->chatText->getString(), c.text);
        }
    }
    duel->excuteChat("a\\b|c");
    // Only the code and the game are compared; how the special characters in the text are written
    // is left open here.
    EXPECT_EQ(requests.back().substr(0, 8), "1300|77,");
}

TEST_F(ChanllengeControllerTest, ResponsesFromTheReceivingThreadWhileTheClockTicks) {
    // Dispatched as the socket controller does, from another thread, while the main thread
    // ticks through the question: the opponent's verdicts and a clock correction race the
    // dwell timing and the screen's drawing.
    startAndAsk();
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        auto* dispatcher = engine::Director::shared().getEventDispatcher();
        for (int n = 0; n < 200; ++n) {
            // Right and wrong verdicts alternate, yet each adds its point, so 200 of them must
            // give exactly 200 and a lost update would show in the sum.
            auto* v = verdict(OPPONENT, n % 2 == 0, 1);
            dispatcher->dispatchCustomEvent(global::EVENT_RESPONSE, v);
            // This thread lets go of its reference straight after the dispatch, so anything still
            // needed on the main thread must be held by whoever posted the work.
            v->release();
        }
        auto* sync = new msocket::SyncTimeResponse();
        sync->success = true;
        sync->remainingSeconds = 8;
        dispatcher->dispatchCustomEvent(global::EVENT_RESPONSE, sync);
        sync->release();
        // Set after the last dispatch, so the main thread keeps ticking for as long as responses
        // can arrive.
        done = true;
    });
    duel->excuteClickedAnswerButton(1);
    while (!done) tick();
    receiver.join();
    // The receiver may finish before the loop ticks even once. Three ticks cover that case: one
    // draws ANSWERED and two end its dwell. They also run any work still posted.
    tick(3);
    EXPECT_EQ(duel->getGameState(), State::IDLE);
    EXPECT_EQ(duel->getHandledState(), State::ANSWERED);
    EXPECT_FLOAT_EQ(duel->getOpponentPoint(), 200);
    deliver(question(2, "second", true));
    // One tick more than after a closing display already drawn: 1 to draw it, 16 to wait and 1 to
    // draw the question.
    ASSERT_EQ(ticksUntil([&] { return duel->getHandledState() == State::SHOWING_QUESTION; }), 18);
    EXPECT_EQ(play->getQuestionText()->getString(), "second");
}

// Has a fixture of its own because ChanllengeControllerTest shows its duel in SetUp, and here the
// reconnection data must be in the controller before the scene runs.
class ReconnectedDuelTest : public DuelTest {};

TEST_F(ReconnectedDuelTest, EntersWithoutTheStartAndRestoresFromTheServersData) {
    auto* duel = ChanllengeController::create();
    engine::Scene* scene = OnlinePlayScene::createScene(duel);
    play = static_cast<OnlinePlayScene*>(scene->getChildren().front());
    auto* answer = rejoin(2);
    answer->playerB.answered = true;
    // Comes before runWithScene: the restored state has to be in place when the scene starts, or
    // the duel would begin with STARTGAME and ask for a new start.
    duel->enterReconnectionState(answer);
    answer->release();
    engine::Director::shared().runWithScene(scene);

    auto* user = qozuser::UserData::shared();
    // The seven questions of the rejoin answer give 70, ten points for each.
    EXPECT_FLOAT_EQ(user->matchMaxPoints, 70);
    EXPECT_EQ(user->opponent->id, OPPONENT);
    EXPECT_EQ(user->opponent->name, "Back");
    EXPECT_EQ(user->opponent->loginType, qozuser::PlayerData::LOGIN_SOCIAL);
    EXPECT_EQ(duel->getGameState(), State::IDLE);
    EXPECT_EQ(duel->getHandledState(), State::SHOWING_QUESTION);
    EXPECT_FLOAT_EQ(duel->getMyPoint(), 10);
    EXPECT_FLOAT_EQ(duel->getOpponentPoint(), 30);
    // Far more than the 17 ticks after which a start request would go out. It also takes 4 s off
    // the restored clock, so about 2 of the 6 seconds should remain at the end.
    tick(40);
    EXPECT_TRUE(requests.empty()) << "no StartGameRequest after a rejoin";
    EXPECT_FALSE(logged("GameState = STARTGAME"));
    EXPECT_EQ(play->getQuestionText()->getString(), "rejoined");
    // The local player had answered: the answers come back locked.
    for (auto* b : play->getAnswerButtons()) EXPECT_FALSE(b->getButton()->isTouchEnabled());
    EXPECT_FALSE(play->getRightPlayer()->thinkingSprite->isVisible()) << "the opponent has answered";
    // The clock continued from the server's 6 seconds.
    EXPECT_LE(play->getRemainingTime(), 3);
}

TEST_F(ReconnectedDuelTest, AFailedAnswerGoesHome) {
    auto* duel = ChanllengeController::create();
    engine::Scene* scene = OnlinePlayScene::createScene(duel);
    // The scene is never run in this test, so the test holds it itself while the controller is in
    // use and lets it go at the end.
    scene->retain();
    auto* answer = rejoin(2, false);
    duel->enterReconnectionState(answer);
    answer->release();
    // The switch happens within the call, with no tick in between, unlike the one posted for a
    // response during a running duel.
    EXPECT_EQ(screensShown, std::vector<std::string>{"home"});
    EXPECT_FALSE(duel->isReconnected());
    scene->release();
}

class TutorialOnlineControllerTest : public DuelTest {};

TEST_F(TutorialOnlineControllerTest, ScriptedQuestionWithTheTutorialsDwellTable) {
    auto* tutorial = TutorialOnlineController::create();
    // Creating the controller already fills in the scripted opponent, before any scene is shown.
    EXPECT_EQ(qozuser::UserData::shared()->opponent->name, "Player2");
    show(tutorial);
    EXPECT_EQ(tutorial->getGameState(), State::STARTGAME);
    tick();
    // The same start dwell as in the real duel, 1 + 15 + 1 ticks, but no request goes out at its
    // end.
    tick(15);
    EXPECT_EQ(tutorial->getGameState(), State::WAITING);
    tick();
    EXPECT_EQ(tutorial->getGameState(), State::IDLE);
    EXPECT_EQ(tutorial->getHandledState(), State::STARTGAME);

    // The tutorial waits in IDLE until it is told to show its question; no response from a server
    // takes part.
    tutorial->excuteShowQuestion();
    EXPECT_EQ(tutorial->getQuestion().content, "TUT_CHALLENGE_QUESTION");
    ASSERT_EQ(tutorial->getQuestion().answers.size(), 4u);
    EXPECT_EQ(tutorial->getQuestion().answers[3], "TUT_CHALLENGE_ANSWER_D");
    tick();
    EXPECT_EQ(tutorial->getHandledState(), State::SHOWING_QUESTION);
    // 2.0 s, then ANSWERING set directly: no log line, not drawn through changeGameState.
    tick(20);
    EXPECT_EQ(tutorial->getGameState(), State::WAITING);
    tick();
    EXPECT_EQ(tutorial->getGameState(), State::ANSWERING);
    EXPECT_FALSE(logged("GameState = ANSWERING"));
    tick();
    EXPECT_EQ(tutorial->getHandledState(), State::ANSWERING);
    EXPECT_TRUE(play->isClockRunning());
    // The 0.1 s dwell of ANSWERING, the same length as in the real duel.
    tick(2);
    EXPECT_EQ(tutorial->getGameState(), State::IDLE);

    // Taps and chat do not reach the scripted duel.
    play->__clickedAnswerButton(play->getAnswerButtons()[0]->getButton());
    // In the real duel this call sends a request at once; here the list must stay empty.
    tutorial->excuteChat("hi");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(tutorial->getGameState(), State::IDLE);
}

}  // namespace
