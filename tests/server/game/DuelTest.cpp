/*
 * Plays duels through the game service, from matchmaking to the final coins, using recorded
 * sessions in place of sockets and a clock moved by hand. Most tests call startedDuel to bring two
 * players to question 1, then send requests, advance the clock and take the resulting messages
 * from each session. Sessions keep their messages until they are taken, and reply() expects
 * exactly one with its code, so leftovers of an earlier step have to be removed first. The numbers
 * rest on the fixture's config: three questions of 10 s with no pauses between them, and accounts
 * that start with 5000 coins, 1000 of which go into the stake.
 */
#include "GameFixture.h"

#include <cstdlib>

#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/ReadyResponse.h"
#include "msocket/responses/SyncTimeResponse.h"

using namespace servertest;
using server::code::ANSWER;
using server::code::MISSION_END;
using server::code::QUESTION;

namespace {

// Both players' MissionEndResponse records, ordered (first, second) by id.
std::pair<msocket::MissionEndResponse::Player, msocket::MissionEndResponse::Player> endRecords(
    const msocket::MissionEndResponse& end, long firstId) {
    // EXPECT only records the failure and goes on, so the check after it is still needed to keep
    // players[1] from being read out of range.
    EXPECT_EQ(end.players.size(), 2u);
    if (end.players.size() < 2) return {};
    // The order of the records in the message does not matter. Passing b's id instead of a's gives
    // b's record first, which the tests with [rb, ra] use.
    const auto* first = end.players[0]->userId == firstId ? end.players[0] : end.players[1];
    const auto* second = first == end.players[0] ? end.players[1] : end.players[0];
    // The records are returned by value, because several callers pass a response that is a
    // temporary and is gone after the statement.
    return {*first, *second};
}

}  // namespace

// GoogleTest builds a new fixture object for each test, so a changed config, a replaced game or an
// advanced clock does not reach the next test.
class DuelTest : public GameFixture {};

// a scores 7 on question 1, nothing on question 2 and 9 on question 3, which makes 16. b is wrong,
// then silent, then right too late for a point, which makes 0.
TEST_F(DuelTest, PointsAreWholeSecondsLeftAndTheWinnerTakesTheStake) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    // Taken after both stakes went out, so this is 4000 + 4000 = 8000, not the 10000 the two
    // accounts started with.
    long before = coins(a.id) + coins(b.id);
    EXPECT_EQ(coins(a.id), 4000);  // the stakes are held while the duel runs

    auto q1 = a.session->reply<msocket::QuestionResponse>(QUESTION);
    b.session->take(QUESTION);
    // Question 1 has no closed question before it, so it carries no results.
    EXPECT_EQ(q1->resultCount, 0);
    EXPECT_EQ(q1->questionNumber, 1);
    ASSERT_EQ(q1->answers.size(), 4u);
    clock.advance(2500);  // 7.5 s left: 7 points
    // A request names the answer by its position 1 to 4. wrongPosition takes the one after the
    // right one and wraps round, so right 4 gives wrong 1.
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));
    request(b.session, packed<msocket::AnswerRequest>(gameId, wrongPosition(*q1), 1));
    for (auto& s : {a.session, b.session}) {
        // Verdicts go to both players in the order the answers came in, so a's is at 0 and b's at
        // 1 in either session.
        std::vector<std::string> verdicts = s->take(ANSWER);
        // ASSERT stops the test here, since the lines below index both verdicts.
        ASSERT_EQ(verdicts.size(), 2u);
        auto mine = asClient<msocket::AnswerResponse>(verdicts[0]);
        auto theirs = asClient<msocket::AnswerResponse>(verdicts[1]);
        EXPECT_EQ(mine->userId, a.id);
        EXPECT_TRUE(mine->right);
        EXPECT_EQ(mine->points, 7);
        EXPECT_EQ(theirs->userId, b.id);
        EXPECT_FALSE(theirs->right);
        EXPECT_EQ(theirs->points, 0);
    }

    // Both answered: the next question came at once, with the closed question's results.
    auto q2 = a.session->reply<msocket::QuestionResponse>(QUESTION);
    b.session->take(QUESTION);
    EXPECT_EQ(q2->questionNumber, 2);
    EXPECT_EQ(q2->resultCount, 2);
    // Results count answers from 0 while requests count from 1: a right answer sent as 3 comes
    // back as 2. That leaves -1 free to mean no choice.
    EXPECT_EQ(q2->rightAnswer, rightPosition(*q1) - 1);
    EXPECT_EQ(q2->userIdA, a.id);
    EXPECT_EQ(q2->pointsA, 7);
    EXPECT_EQ(q2->choiceA, rightPosition(*q1) - 1);
    EXPECT_EQ(q2->userIdB, b.id);
    EXPECT_EQ(q2->choiceB, wrongPosition(*q1) - 1);
    EXPECT_EQ(q2->pointsB, 0);

    // Nobody answers question 2: it closes when its clock runs out.
    clock.advance(9999);
    // At 9999 ms question 2 is still open, and the next millisecond closes it. The pair of steps
    // pins the limit to exactly 10 s.
    EXPECT_TRUE(a.session->take(QUESTION).empty());
    clock.advance(1);
    auto q3 = a.session->reply<msocket::QuestionResponse>(QUESTION);
    EXPECT_EQ(q3->questionNumber, 3);
    EXPECT_EQ(q3->choiceA, -1);  // no choice
    read();
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q3), 3));  // 9 s left: 9 points
    clock.advance(8500);
    // The answer is right and in time, but half a second is no whole second, so it earns nothing.
    request(b.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q3), 3));  // 0.5 s left: 0 points

    // No clock step comes before this: the second answer to the last question ends the duel at
    // once.
    auto end = a.session->reply<msocket::MissionEndResponse>(MISSION_END);
    EXPECT_NE(end->endKind, 1);
    EXPECT_EQ(end->rightAnswer, rightPosition(*q3) - 1);
    auto [ra, rb] = endRecords(*end, a.id);
    EXPECT_EQ(ra.points, 16);
    EXPECT_EQ(rb.points, 0);
    // coinChange is the net result against the coins before the duel. The winner's balance rises
    // by 2000 from 4000, of which 1000 is the winner's own stake.
    EXPECT_EQ(ra.coinChange, 1000);
    EXPECT_EQ(rb.coinChange, -1000);
    EXPECT_GT(ra.expGained, rb.expGained);
    EXPECT_FALSE(ra.flagA);
    EXPECT_EQ(coins(a.id), 6000);
    EXPECT_EQ(coins(b.id), 4000);
    EXPECT_EQ(coins(a.id) + coins(b.id), before + 2000);  // the held stakes came back out
    // The sum of the player's ledger entries must equal the balance, so taking the stake and
    // paying it out must both have been booked.
    expectLedgerWhole(a.id);
    expectLedgerWhole(b.id);
    EXPECT_EQ(b.session->take(MISSION_END).size(), 1u);
}

TEST_F(DuelTest, ADrawMovesNoCoins) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    // Three questions of 10 s each. A single step is enough, as timers set while it runs also fall
    // due within it.
    clock.advance(30000);  // three unanswered questions
    auto end = a.session->reply<msocket::MissionEndResponse>(MISSION_END);
    auto [ra, rb] = endRecords(*end, a.id);
    EXPECT_EQ(ra.coinChange, 0);
    EXPECT_EQ(rb.coinChange, 0);
    // The balance was 4000 during the duel, so a draw pays each stake back.
    EXPECT_EQ(coins(a.id), 5000);
    EXPECT_EQ(coins(b.id), 5000);
    expectLedgerWhole(a.id);
}

TEST_F(DuelTest, LateRepeatedAndForeignAnswersChangeNothing) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    auto q1 = a.session->reply<msocket::QuestionResponse>(QUESTION);
    struct Case {
        long gameId;
        // The rejected cases carry the right answer, so a refusal cannot be put down to a wrong
        // choice. They name a question not yet open, question 0 and a game the player is not in.
        int answer;
        int questionNumber;
    } rejected[] = {{gameId, rightPosition(*q1), 2}, {gameId, rightPosition(*q1), 0}, {gameId + 99, rightPosition(*q1), 1}};
    for (const Case& c : rejected) {
        request(a.session, packed<msocket::AnswerRequest>(c.gameId, c.answer, c.questionNumber));
        auto reply = a.session->reply<msocket::AnswerResponse>(ANSWER);
        EXPECT_FALSE(reply->success) << c.questionNumber;
    }
    // A refusal goes to the sender alone; the opponent sees nothing of it.
    EXPECT_TRUE(b.session->take(ANSWER).empty());
    read();
    request(a.session, packed<msocket::AnswerRequest>(gameId, wrongPosition(*q1), 1));
    EXPECT_EQ(a.session->take(ANSWER).size(), 1u);
    // The first answer was wrong. If this right one replaced it, a would end with points, which
    // the check for 0 at the end would catch.
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));  // a second try
    EXPECT_FALSE(a.session->reply<msocket::AnswerResponse>(ANSWER)->success);
    clock.advance(30000);
    auto [ra, rb] = endRecords(*a.session->reply<msocket::MissionEndResponse>(MISSION_END), a.id);
    EXPECT_EQ(ra.points, 0);
}

TEST_F(DuelTest, StartsWithoutTheSecondStartAfterTheTimeOut) {
    Duelist a{open("10.0.0.1")}, b{open("10.0.0.2")};
    a.id = login(a.session, "device-a");
    b.id = login(b.session, "device-b");
    request(a.session, packed<msocket::FindingRequest>());
    request(b.session, packed<msocket::FindingRequest>());
    long gameId = a.session->reply<msocket::FindingResponse>(server::code::FINDING)->gameId;
    // b never sends its start request. The 5 s start timeout begins the duel for both anyway, and
    // not a millisecond sooner.
    request(a.session, packed<msocket::StartGameRequest>(gameId));
    clock.advance(4999);
    EXPECT_TRUE(a.session->take(QUESTION).empty());
    clock.advance(1);
    EXPECT_EQ(a.session->take(QUESTION).size(), 1u);
    EXPECT_EQ(b.session->take(QUESTION).size(), 1u);
}

TEST_F(DuelTest, AReconnectedPlayerContinuesWhereTheDuelIs) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    auto q1 = a.session->reply<msocket::QuestionResponse>(QUESTION);
    read();
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));  // 9 points
    // Closing the connection does not take a out of the duel: the points stay and the questions
    // run on without a.
    game->onClose(a.session);
    clock.advance(2000);
    request(b.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));  // 7 points
    // Question 2 opened the moment b answered, so its clock started there. After 4 s of its 10 s,
    // 6 s are left, which the resumed state must show.
    clock.advance(4000);  // question 2 has run 4 s

    // Naming the player proves nothing, not even from the address that logged in (one home
    // network, one carrier's NAT): without the login's secret the session stays closed.
    struct Attempt {
        const char* what;
        const char* peer;
        std::string secret;
    } attempts[] = {
        {"no secret, same address", "10.0.0.1", ""},
        {"no secret, other address", "10.9.9.9", ""},
        {"wrong secret", "10.0.0.1", std::string(secrets[a.id].size(), '0')},
        {"another player's secret", "10.0.0.1", secrets[b.id]},
        {"a prefix of the secret", "10.0.0.1", secrets[a.id].substr(0, 8)},
    };
    for (const Attempt& attempt : attempts) {
        auto stranger = open(attempt.peer);
        // Each attempt has a connection of its own that never logged in. It gets SESSION_INVALID
        // and no RECONNECTION message.
        request(stranger, packed<msocket::ReconnectionRequest>(2, a.id, gameId, attempt.secret));
        EXPECT_EQ(stranger->take(server::code::SESSION_INVALID).size(), 1u) << attempt.what;
        EXPECT_TRUE(stranger->take(server::code::RECONNECTION).empty()) << attempt.what;
    }

    // Nor can another player's logged-in connection, even from the same address.
    auto neighbour = open("10.0.0.1");
    login(neighbour, "device-n");
    // The secret is the right one here, yet the request fails because this connection is already
    // logged in as someone else. The answer is a failed RECONNECTION, not SESSION_INVALID.
    request(neighbour, packed<msocket::ReconnectionRequest>(2, a.id, gameId, secrets[a.id]));
    EXPECT_FALSE(neighbour->reply<msocket::ReconnectionResponse>(server::code::RECONNECTION)->success);

    // The client with the secret resumes, from wherever it now is (a phone moving to another network).
    auto back = open("172.16.0.5");
    reconnect(back, a.id, gameId);
    auto state = back->reply<msocket::ReconnectionResponse>(server::code::RECONNECTION);
    ASSERT_TRUE(state->success);
    EXPECT_EQ(state->reconnectKind, 2);
    EXPECT_EQ(state->gameId, gameId);
    EXPECT_EQ(state->questionNumber, 2);
    EXPECT_EQ(state->remainingSeconds, 6);
    EXPECT_EQ(state->questionCount, 3);
    ASSERT_EQ(state->answers.size(), 4u);
    // The message does not promise which side the returning player is on, so the sides are told
    // apart by id.
    const auto& me = state->playerA.userId == a.id ? state->playerA : state->playerB;
    const auto& other = state->playerA.userId == a.id ? state->playerB : state->playerA;
    EXPECT_EQ(me.points, 9);
    EXPECT_EQ(other.points, 7);
    EXPECT_FALSE(me.answered);
    EXPECT_EQ(back->reply<msocket::SyncTimeResponse>(server::code::SYNC_TIME)->remainingSeconds, 6);

    // The question on screen is the open one: answering it counts.
    auto shown = state->answers;
    // rightPosition takes a QuestionResponse, so the same search for "Right" is done here on the
    // answers of the reconnection message, again counting from 1.
    int right = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].rfind("Right", 0) == 0) right = static_cast<int>(i) + 1;
    request(back, packed<msocket::AnswerRequest>(gameId, right, 2));
    auto verdict = back->reply<msocket::AnswerResponse>(ANSWER);
    EXPECT_TRUE(verdict->right);
    // The clock has not moved since the reconnection, so the 6 s left are worth 6 points.
    EXPECT_EQ(verdict->points, 6);
    // The grace period does not end the duel for a player who came back.
    clock.advance(60000);
    auto [ra, rb] = endRecords(*back->reply<msocket::MissionEndResponse>(MISSION_END), a.id);
    // 9 from question 1 and 6 from question 2; question 3 passes unanswered.
    EXPECT_EQ(ra.points, 15);
}

TEST_F(DuelTest, APlayerAwayPastTheGracePeriodLoses) {
    config.graceSeconds = 20;  // ends inside the duel's 30 s
    // The service is built again after the config change and before startedDuel, which opens its
    // sessions on whichever game is current.
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 11);
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    auto q1 = b.session->reply<msocket::QuestionResponse>(QUESTION);
    read();
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));  // a leads
    game->onClose(a.session);
    // a leads by now and question 1 has long run out, but the duel goes on until the full 20 s of
    // absence are over. Then a loses in spite of the lead.
    clock.advance(19999);
    EXPECT_TRUE(b.session->take(MISSION_END).empty());
    clock.advance(1);
    auto end = b.session->reply<msocket::MissionEndResponse>(MISSION_END);
    // b's id is passed, so b's record comes first.
    auto [rb, ra] = endRecords(*end, b.id);
    EXPECT_EQ(rb.coinChange, 1000);
    EXPECT_EQ(ra.coinChange, -1000);
    EXPECT_TRUE(rb.flagB);  // the opponent is gone: no rematch
    EXPECT_EQ(coins(b.id), 6000);
    EXPECT_EQ(coins(a.id), 4000);
}

TEST_F(DuelTest, RematchWhenBothAreReadyKeepsTheGameAndTakesNewStakes) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    // Nobody answers, so the first round is a draw and both are back at 5000 before the rematch.
    clock.advance(30000);
    a.session->take(MISSION_END);
    b.session->take(MISSION_END);
    request(a.session, packed<msocket::ReadyRequest>(gameId));
    for (auto& s : {a.session, b.session}) {
        auto ready = s->reply<msocket::ReadyResponse>(server::code::READY);
        EXPECT_EQ(ready->userId, a.id);
        EXPECT_TRUE(ready->ready);
    }
    // One player's readiness is announced to both but does not start the rematch yet.
    EXPECT_TRUE(a.session->take(server::code::FINDING).empty());
    request(b.session, packed<msocket::ReadyRequest>(gameId));
    b.session->take(server::code::READY);
    auto rematch = a.session->reply<msocket::FindingResponse>(server::code::FINDING);
    EXPECT_TRUE(rematch->success);
    EXPECT_EQ(rematch->gameId, gameId);  // the client keeps the game id of the first round
    EXPECT_EQ(b.session->take(server::code::FINDING).size(), 1u);
    // Down from 5000 again: the new stake is taken when the rematch is made, before either player
    // sends a start request.
    EXPECT_EQ(coins(a.id), 4000);
    // The three questions of the first round were never taken from this session. Without clearing
    // them, the reply below would find four QUESTION messages instead of one.
    a.session->sent.clear();
    request(a.session, packed<msocket::StartGameRequest>(gameId));
    request(b.session, packed<msocket::StartGameRequest>(gameId));
    EXPECT_EQ(a.session->reply<msocket::QuestionResponse>(QUESTION)->questionNumber, 1);
}

TEST_F(DuelTest, LeavingAfterTheDuelTellsTheOtherPlayerOnly) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    clock.advance(30000);
    request(a.session, packed<msocket::CancelGameRequest>(gameId));
    EXPECT_TRUE(a.session->take(server::code::CANCEL_GAME).empty());  // a goes on to matchmaking
    EXPECT_EQ(b.session->take(server::code::CANCEL_GAME).size(), 1u);
    // b's rematch wish is answered as "the opponent left".
    request(b.session, packed<msocket::ReadyRequest>(gameId));
    auto ready = b.session->reply<msocket::ReadyResponse>(server::code::READY);
    // The message names a, the player who left, with ready false, rather than echoing b's own
    // wish.
    EXPECT_EQ(ready->userId, a.id);
    EXPECT_FALSE(ready->ready);
}

// Unlike a player who drops out and has a grace period, one who cancels loses at once: b's end
// message is there without a clock step.
TEST_F(DuelTest, CancellingARunningDuelForfeitsIt) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    request(a.session, packed<msocket::CancelGameRequest>(gameId));
    auto [rb, ra] = endRecords(*b.session->reply<msocket::MissionEndResponse>(MISSION_END), b.id);
    EXPECT_EQ(rb.coinChange, 1000);
    EXPECT_EQ(coins(a.id), 4000);
}

TEST_F(DuelTest, LeavingBeforeTheFirstQuestionReturnsTheStakes) {
    Duelist a{open("10.0.0.1")}, b{open("10.0.0.2")};
    a.id = login(a.session, "device-a");
    b.id = login(b.session, "device-b");
    request(a.session, packed<msocket::FindingRequest>());
    request(b.session, packed<msocket::FindingRequest>());
    // The stakes are already taken when the match is made, so a duel that never starts has
    // something to give back.
    EXPECT_EQ(coins(a.id), 4000);
    // a is matched by now but cancels with game id 0, as one still searching would. It must leave
    // the duel all the same.
    request(a.session, packed<msocket::CancelGameRequest>(0));  // the back button, just too late
    EXPECT_EQ(a.session->take(server::code::CANCEL_GAME).size(), 1u);
    // a gets the cancel confirmation, while b learns of it through an end message with no change
    // in coins.
    auto [rb, ra] = endRecords(*b.session->reply<msocket::MissionEndResponse>(MISSION_END), b.id);
    EXPECT_EQ(rb.coinChange, 0);
    EXPECT_EQ(coins(a.id), 5000);
    EXPECT_EQ(coins(b.id), 5000);
}

TEST_F(DuelTest, MatchmakingCancelIsConfirmedAndNeedsTheStake) {
    auto a = open("10.0.0.1");
    long aId = login(a, "device-a");
    request(a, packed<msocket::FindingRequest>());
    EXPECT_EQ(game->queuedPlayers(), 1u);
    request(a, packed<msocket::CancelGameRequest>(0));
    EXPECT_TRUE(a->reply<msocket::CancelResponse>(server::code::CANCEL_GAME)->success);
    EXPECT_EQ(game->queuedPlayers(), 0u);
    // Leaves 5000 - 4500 = 500 coins, less than the stake of 1000, so the next search is refused
    // and the player is not queued.
    storage.changeCoins(aId, -4500, "test", 0);
    request(a, packed<msocket::FindingRequest>());
    EXPECT_FALSE(a->reply<msocket::FindingResponse>(server::code::FINDING)->success);
    EXPECT_EQ(game->queuedPlayers(), 0u);
}

TEST_F(DuelTest, ChatIsRelayedToBothWithoutControlBytes) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    // Bytes 1 and 31 are the control bytes to be dropped. The quotes must survive the packing, the
    // envelope and the relay unchanged.
    request(a.session, packed<msocket::ChatRequest>(gameId, std::string("Hi \"there\"\x01\x1f!")));
    for (auto& s : {a.session, b.session}) {
        auto chat = s->reply<msocket::ChatResponse>(server::code::CHAT);
        EXPECT_EQ(chat->userId, a.id);
        EXPECT_EQ(chat->text, "Hi \"there\"!");
    }
    // Chat of a game the player is not in goes nowhere.
    request(a.session, packed<msocket::ChatRequest>(gameId + 1, std::string("x")));
    EXPECT_TRUE(b.session->take(server::code::CHAT).empty());
}

TEST_F(DuelTest, ABotJoinsALonePlayerAndPlaysTheWholeDuel) {
    config.botAfterSeconds = 3;
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 3);
    auto a = open("10.0.0.1");
    long id = login(a, "device-a");
    request(a, packed<msocket::FindingRequest>());
    clock.advance(2999);
    EXPECT_TRUE(a->take(server::code::FINDING).empty());
    clock.advance(1);
    auto found = a->reply<msocket::FindingResponse>(server::code::FINDING);
    ASSERT_TRUE(found->success);
    long botId = found->playerA.userId == id ? found->playerB.userId : found->playerA.userId;
    EXPECT_NE(botId, id);
    // It passes for an opponent of the player's level with a name of the player's language
    // (English here), and the server still knows it for a bot by its id.
    const msocket::FindingPlayer& me = found->playerA.userId == id ? found->playerA : found->playerB;
    const msocket::FindingPlayer& bot = found->playerA.userId == id ? found->playerB : found->playerA;
    // Bot ids are negative, which is how the server tells them from players.
    EXPECT_LT(botId, 0);
    EXPECT_LE(std::abs(bot.level - me.level), 1) << bot.level << " against " << me.level;
    EXPECT_GE(bot.level, 1);
    EXPECT_EQ(bot.name.find("Bot"), std::string::npos) << bot.name;
    EXPECT_FALSE(bot.name.empty());
    // The loop variable is unsigned on purpose: where char is signed, a byte from 0x80 up would be
    // negative and pass the check.
    for (unsigned char c : bot.name) EXPECT_LT(c, 0x80) << "an English name: " << bot.name;
    request(a, packed<msocket::StartGameRequest>(found->gameId));
    int botVerdicts = 0;
    // The player never answers, so each question runs its full 10 s. Three steps reach the end of
    // the duel only because it began on the player's start request alone, without waiting for the
    // start timeout.
    for (int q = 0; q < 3; ++q) {
        clock.advance(10000);
        for (const std::string& text : a->take(ANSWER)) botVerdicts += asClient<msocket::AnswerResponse>(text)->userId == botId;
    }
    EXPECT_EQ(botVerdicts, 3);  // the bot answered every question inside its clock
    auto end = a->reply<msocket::MissionEndResponse>(MISSION_END);
    auto [mine, bots] = endRecords(*end, id);
    // The bot may be right or wrong, so the outcome is not fixed. The balance is checked against
    // whatever change the end message reports.
    EXPECT_EQ(coins(id), 5000 + mine.coinChange);
    expectLedgerWhole(id);
}

TEST_F(DuelTest, AnswersSoonerThanTheQuestionCanBeReadAreRefusedAndTheBotWaitsToo) {
    config.questionLeadMs = 500;
    config.minAnswerMs = 3000;
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 5);
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    auto q1 = a.session->reply<msocket::QuestionResponse>(QUESTION);
    // The reading time counts from when the client's clock starts, after the lead.
    clock.advance(3499);
    // An answer counts from 500 + 3000 = 3500 ms after the question was sent. This one comes at
    // 3499 and is refused without b seeing it; one millisecond later the same answer is taken.
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));
    EXPECT_FALSE(a.session->reply<msocket::AnswerResponse>(ANSWER)->success);
    EXPECT_TRUE(b.session->take(ANSWER).empty());
    clock.advance(1);
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));
    EXPECT_EQ(a.session->take(ANSWER).size(), 1u);
    EXPECT_EQ(b.session->take(ANSWER).size(), 1u);

    // A bot, which would often answer within 3 s, keeps to the reading time as well.
    config.botAfterSeconds = 1;
    // With the lead of 500 ms the bot may answer question 1 after 8500 ms at the earliest, so a
    // step of 8499 must still find no verdict.
    config.minAnswerMs = 8000;
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 5);
    auto lone = open("10.0.0.3");
    long id = login(lone, "device-lone");
    request(lone, packed<msocket::FindingRequest>());
    clock.advance(1000);
    auto found = lone->reply<msocket::FindingResponse>(server::code::FINDING);
    long botId = found->playerA.userId == id ? found->playerB.userId : found->playerA.userId;
    request(lone, packed<msocket::StartGameRequest>(found->gameId));
    for (int question = 1; question <= 3; ++question) {
        lone->take(QUESTION);
        clock.advance(8499);
        EXPECT_TRUE(lone->take(ANSWER).empty()) << question;
        clock.advance(2000);  // the question's clock has run out
        std::vector<std::string> verdicts = lone->take(ANSWER);
        // The lone player stays silent, so the one verdict per question has to be the bot's.
        // ASSERT guards the index below.
        ASSERT_EQ(verdicts.size(), 1u) << question;
        EXPECT_EQ(asClient<msocket::AnswerResponse>(verdicts[0])->userId, botId);
    }
}

TEST_F(DuelTest, ShutdownEndsRunningDuelsAndReturnsTheStakes) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    // Nobody wins a duel cut short this way. Both get the end message at once and their stakes
    // back, from 4000 to 5000, so no coins stay held by a service that is going away.
    game->shutdown();
    EXPECT_EQ(a.session->take(MISSION_END).size(), 1u);
    EXPECT_EQ(coins(a.id), 5000);
    EXPECT_EQ(coins(b.id), 5000);
}
