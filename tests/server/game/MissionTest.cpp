/*
 * Plays paid missions from offer to end and checks the messages the player gets and the coins that
 * remain. startMission asks for the offer, pays for it and starts the game. Answers then go in as
 * requests, and the verdict on one question arrives inside the message that brings the next, so
 * the tests carry the latest question along as q. Timeouts come from advancing the clock by hand,
 * which lets the tests stop one millisecond short of a limit. Where other limits are needed,
 * config is changed and the service built again before a session is opened.
 */
#include "GameFixture.h"
#include "msocket/requests/NewMissionRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/responses/GetMissionResponse.h"
#include "msocket/responses/NewMissionResponse.h"
#include "msocket/responses/SyncTimeResponse.h"

using namespace servertest;
using server::code::MISSION_END;
using server::code::QUESTION;

class MissionTest : public GameFixture {
protected:
    // Needs a logged-in player who can pay the 500 coin fee. The first question and its SYNC_TIME
    // message stay unread in the session, so the caller has to take them before it expects exactly
    // one of either.
    long startMission(const std::shared_ptr<FakeSession>& s) {
        request(s, packed<msocket::GetMissionRequest>());
        auto offer = s->reply<msocket::GetMissionResponse>(server::code::GET_MISSION);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions work only in functions
        // that return void.
        EXPECT_EQ(offer->target, 2);
        EXPECT_EQ(offer->timeLimit, config.missionSeconds);
        EXPECT_EQ(offer->feeCoin, 500);
        EXPECT_EQ(offer->rewardCoin, 2000);
        request(s, packed<msocket::NewMissionRequest>(offer->missionId));
        auto created = s->reply<msocket::NewMissionResponse>(server::code::NEW_MISSION);
        EXPECT_TRUE(created->success);
        request(s, packed<msocket::StartGameRequest>(created->gameId));
        return created->gameId;
    }
};

// The player starts with 5000 coins, pays 500 and gets 2000 for winning: 5000, then 4500, then
// 6500.
TEST_F(MissionTest, ReachingTheTargetInTimeWinsTheReward) {
    auto s = open();
    long id = login(s, "device-1");
    long gameId = startMission(s);
    EXPECT_EQ(coins(id), 4500);
    auto q = s->reply<msocket::QuestionResponse>(QUESTION);
    EXPECT_EQ(q->resultCount, 0);
    EXPECT_EQ(q->questionNumber, 1);
    s->take(server::code::SYNC_TIME);
    // Each answer is judged by the next question's result block.
    for (int n = 1; n <= 3; ++n) {
        // Question 2 is answered wrongly on purpose, so three answers give two right ones, exactly
        // the target.
        int chosen = n == 2 ? wrongPosition(*q) : rightPosition(*q);
        read();
        request(s, packed<msocket::AnswerRequest>(gameId, chosen, n));
        auto next = s->reply<msocket::QuestionResponse>(QUESTION);
        s->take(server::code::SYNC_TIME);
        EXPECT_EQ(next->resultCount, 1);
        // Requests carry positions 1 to 4 while replies count from 0, hence the minus one here and
        // for choiceA.
        EXPECT_EQ(next->rightAnswer, rightPosition(*q) - 1) << n;
        EXPECT_EQ(next->choiceA, chosen - 1);
        EXPECT_EQ(next->questionNumber, n + 1);
        q = next;
    }
    // The three reading waits already used part of the 30 seconds, so this stops at 29999 ms. The
    // target was reached at the third answer, yet the mission ends only when its time is up.
    clock.advance(30000 - 3 * config.minAnswerMs - 1);
    EXPECT_TRUE(s->take(MISSION_END).empty());
    clock.advance(1);
    // Unanswered questions timed out meanwhile; the last one sent is on screen.
    std::vector<std::string> later = s->take(QUESTION);
    // Question 4 opened after the third wait and is held in q. It runs out 10 seconds later and
    // question 5 another 10 seconds after that, which sends 5 and 6. Question 6 would run out
    // after the mission's end.
    ASSERT_EQ(later.size(), 2u);
    q = asClient<msocket::QuestionResponse>(later.back());
    auto end = s->reply<msocket::MissionEndResponse>(MISSION_END);
    EXPECT_EQ(end->endKind, 1);
    EXPECT_TRUE(end->won);
    EXPECT_EQ(end->rightAnswer, rightPosition(*q) - 1);  // the question left on screen
    EXPECT_EQ(coins(id), 6500);
    expectLedgerWhole(id);
}

TEST_F(MissionTest, AnUnansweredQuestionCountsAsWrongAndMissingTheTargetPaysNothing) {
    auto s = open();
    long id = login(s, "device-1");
    startMission(s);
    auto q = s->reply<msocket::QuestionResponse>(QUESTION);
    // The whole 10 seconds of the question pass without an answer. The next question then reports
    // the choice as -1.
    clock.advance(10000);
    auto next = s->reply<msocket::QuestionResponse>(QUESTION);
    EXPECT_EQ(next->resultCount, 1);
    EXPECT_EQ(next->choiceA, -1);
    EXPECT_EQ(next->rightAnswer, rightPosition(*q) - 1);
    // Together with the 10 seconds above this reaches the 30 second limit with no right answer.
    // The loss is recorded and the fee is not given back.
    clock.advance(20000);
    EXPECT_FALSE(s->reply<msocket::MissionEndResponse>(MISSION_END)->won);
    EXPECT_EQ(coins(id), 4500);
    EXPECT_EQ(storage.statistics(id)[1].losses, 1);
}

// A closed connection leaves the mission running, and the new session gets back into it with the
// login's secret, without logging in again.
TEST_F(MissionTest, ReconnectionResumesTheMissionAndGivingUpEndsIt) {
    auto s = open();
    long id = login(s, "device-1");
    long gameId = startMission(s);
    auto q = s->reply<msocket::QuestionResponse>(QUESTION);
    read();
    request(s, packed<msocket::AnswerRequest>(gameId, rightPosition(*q), 1));
    clock.advance(4000);
    game->onClose(s);
    auto back = open();
    reconnect(back, id, gameId);
    auto state = back->reply<msocket::ReconnectionResponse>(server::code::RECONNECTION);
    EXPECT_EQ(state->reconnectKind, 1);
    EXPECT_EQ(state->gameId, gameId);
    EXPECT_EQ(state->questionNumber, 2);
    EXPECT_EQ(state->answers.size(), 4u);
    EXPECT_EQ(state->correctCount, 1);
    // The mission clock has run for the reading time plus 4 seconds, which leaves 25 in whole
    // seconds. Question 2 opened only when the first answer was taken, so it has lost just the 4
    // seconds and has 6 of its 10 left.
    EXPECT_EQ(state->missionRemainingSeconds, 25);
    EXPECT_EQ(state->remainingSeconds, 6);

    request(back, packed<msocket::CancelGameRequest>(gameId));
    // Goes well past the 30 second limit to show that the cancelled mission leaves no timer behind
    // that would still send an end or change the coins.
    clock.advance(60000);
    EXPECT_TRUE(back->take(MISSION_END).empty());
    EXPECT_EQ(coins(id), 4500);
    reconnect(back, id, gameId);
    EXPECT_EQ(back->reply<msocket::ReconnectionResponse>(server::code::RECONNECTION)->reconnectKind, -1);
}

TEST_F(MissionTest, TheFeeMustBePaidAndOneGameRunsAtATime) {
    auto s = open();
    long id = login(s, "device-1");
    // No mission has the id 99, so the request is refused. The balance of 4500 checked below shows
    // that just one fee was taken in spite of the refused requests.
    request(s, packed<msocket::NewMissionRequest>(99));
    EXPECT_FALSE(s->reply<msocket::NewMissionResponse>(server::code::NEW_MISSION)->success);
    startMission(s);
    request(s, packed<msocket::NewMissionRequest>(1));
    EXPECT_FALSE(s->reply<msocket::NewMissionResponse>(server::code::NEW_MISSION)->success);
    request(s, packed<msocket::FindingRequest>());
    EXPECT_FALSE(s->reply<msocket::FindingResponse>(server::code::FINDING)->success);
    EXPECT_EQ(coins(id), 4500);

    auto poor = open();
    long poorId = login(poor, "device-2");
    // Leaves 5000 - 4600 = 400 coins, less than the fee of 500. The refusal must leave those 400
    // untouched.
    storage.changeCoins(poorId, -4600, "test", 0);
    request(poor, packed<msocket::NewMissionRequest>(1));
    EXPECT_FALSE(poor->reply<msocket::NewMissionResponse>(server::code::NEW_MISSION)->success);
    EXPECT_EQ(coins(poorId), 400);
}

TEST_F(MissionTest, AnAnswerSoonerThanTheQuestionCanBeReadIsRefusedAndTheQuestionStaysOpen) {
    auto s = open();
    login(s, "device-1");
    long gameId = startMission(s);
    auto q = s->reply<msocket::QuestionResponse>(QUESTION);
    s->take(server::code::SYNC_TIME);
    // One millisecond short of the reading time. The refusal comes as a QUESTION message without
    // success, and the same answer to question 1 is taken a millisecond later.
    clock.advance(config.minAnswerMs - 1);
    request(s, packed<msocket::AnswerRequest>(gameId, rightPosition(*q), 1));
    EXPECT_FALSE(s->reply<msocket::QuestionResponse>(QUESTION)->success);
    clock.advance(1);
    request(s, packed<msocket::AnswerRequest>(gameId, rightPosition(*q), 1));
    auto next = s->reply<msocket::QuestionResponse>(QUESTION);
    EXPECT_EQ(next->resultCount, 1);
    EXPECT_EQ(next->pointsA, 1);  // the correct count: the same question, now judged
    EXPECT_EQ(next->questionNumber, 2);
}

TEST_F(MissionTest, ThePlayersMissionsOfTheDayAreCapped) {
    config.missionsPerDay = 2;
    // Built again so that the service runs with the changed cap, and before open(), since a
    // session is known to the service it was opened on. The storage is kept.
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 11);
    auto s = open();
    long id = login(s, "device-1");
    for (int played = 0; played < 2; ++played) {
        long gameId = startMission(s);
        // A mission given up at once still counts towards the day's two and keeps its fee: 5000 -
        // 2 * 500 = 4000.
        request(s, packed<msocket::CancelGameRequest>(gameId));
        s->sent.clear();
    }
    EXPECT_EQ(coins(id), 4000);
    // The offer is gone for the day, and asking anyway is refused without taking the fee.
    request(s, packed<msocket::GetMissionRequest>());
    EXPECT_FALSE(s->reply<msocket::GetMissionResponse>(server::code::GET_MISSION)->success);
    request(s, packed<msocket::NewMissionRequest>(config.missionId));
    EXPECT_FALSE(s->reply<msocket::NewMissionResponse>(server::code::NEW_MISSION)->success);
    EXPECT_EQ(coins(id), 4000);
    expectLedgerWhole(id);
    // Another player's day is their own.
    auto other = open("10.0.0.8");
    login(other, "device-2");
    startMission(other);
}

// The answer clock runs with the offline screen's: each question opens after what the screen
// shows before it (the title; before that the verdict of an answer or the screen's own
// time-out) and closes the grace after the screen's clock ran out.
TEST_F(MissionTest, TheAnswerClockRunsWithTheScreensClock) {
    config.missionLeadMs = 1500;
    config.missionResultMs = 1700;
    config.missionTimeoutResultMs = 3300;
    config.missionGraceMs = 500;
    // The steps advance the clock by 11400, 13700 and 14700 ms, 39800 in all, which the usual 30
    // second mission would not outlast.
    config.missionSeconds = 60;  // long enough for the three questions below
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 11);
    auto s = open();
    login(s, "device-1");
    long gameId = startMission(s);
    struct Step {
        const char* what;
        int64_t lead;  // before the screen's clock starts
        bool answer;   // answered in the screen clock's last moments, else left to run out
    };
    // The lead is the title's 1500 ms plus what the screen shows before it: nothing at first, 1700
    // ms after an answer (3200), 3300 ms after a time-out (4800).
    const Step steps[] = {{"the first question", 1500, true},
                          {"after an answer", 1500 + 1700, false},
                          {"after a time-out", 1500 + 3300, true}};
    auto q = s->reply<msocket::QuestionResponse>(QUESTION);
    for (size_t n = 0; n < std::size(steps); ++n) {
        const Step& step = steps[n];
        SCOPED_TRACE(step.what);
        // The client is told the full 10 seconds each time; the lead is not part of that number.
        EXPECT_EQ(s->reply<msocket::SyncTimeResponse>(server::code::SYNC_TIME)->remainingSeconds, 10);
        clock.advance(step.lead + 9900);
        EXPECT_TRUE(s->take(QUESTION).empty());
        if (step.answer) {
            // Tapped as the screen's clock shows its last tenth of a second.
            request(s, packed<msocket::AnswerRequest>(gameId, rightPosition(*q), int(n) + 1));
            auto next = s->reply<msocket::QuestionResponse>(QUESTION);
            ASSERT_TRUE(next->success);
            EXPECT_EQ(next->choiceA, next->rightAnswer);
            q = next;
        } else {
            // The screen's clock has 100 ms left and the grace adds 500, so the question closes
            // 600 ms from here. At 599 nothing may have been sent yet.
            clock.advance(100 + 499);
            EXPECT_TRUE(s->take(QUESTION).empty());
            clock.advance(1);
            auto next = s->reply<msocket::QuestionResponse>(QUESTION);
            EXPECT_EQ(next->choiceA, -1);
            q = next;
        }
    }
}
