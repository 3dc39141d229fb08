/*
 * Plays duels against a live server over TCP, from login and matching to the final result.
 * Requests are built and replies parsed with the msocket message classes, so the tests also check
 * that the server speaks their format. The fixture's match() logs two players in and pairs them;
 * the tests then send a start request for both and wait for the first question. Because the server
 * runs in this process, balances are read straight from its storage and compared with what the
 * clients were told.
 */
#include "LiveServer.h"
#include "msocket/FrameFormat.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/ChatRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/requests/PingRequest.h"
#include "msocket/requests/ReconnectionRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/UserInfoResponse.h"
#include "server/storage/SqliteStorage.h"

using namespace servertest;
using server::ProtocolClient;

namespace {

// Positions count from 1: a text starting with "Right" at index 2 gives 3. The tests rely on
// question files that mark the correct answer this way; without a match the result is 1.
int rightPosition(const msocket::QuestionResponse& q) {
    for (size_t i = 0; i < q.answers.size(); ++i)
        if (q.answers[i].rfind("Right", 0) == 0) return static_cast<int>(i) + 1;
    return 1;
}

}  // namespace

class GameProtocolTest : public LiveServer {
protected:
    void SetUp() override { startServer(shortConfig("qv-net")); }

    struct Player {
        std::unique_ptr<ProtocolClient> client;
        long id = 0;
    };
    // Two logged-in players matched into one duel; returns the game id.
    long match(Player& a, Player& b) {
        a.client = connect();
        b.client = connect();
        a.id = login(*a.client, "net-a");
        b.id = login(*b.client, "net-b");
        a.client->send(packed<msocket::FindingRequest>());
        b.client->send(packed<msocket::FindingRequest>());
        auto found = a.client->waitFor(300003, 5s);
        // Waiting on b as well makes sure that both sides were told of the match before the test
        // goes on.
        EXPECT_TRUE(found && b.client->waitFor(300003, 5s));
        // A missing match is reported as game id 0, which a test can check for, since ASSERT
        // cannot be used in a function that returns a value.
        if (!found) return 0;
        auto response = asClient<msocket::FindingResponse>(found->text);
        // Three questions come from shortConfig.
        EXPECT_EQ(response->questionCount, 3);
        EXPECT_EQ(response->stake, 1000);
        return response->gameId;
    }
    // The id must belong to a player who has logged in, as the lookup result is dereferenced
    // directly.
    long balance(long id) { return static_cast<long>(app->storage().player(id)->coin); }
};

TEST_F(GameProtocolTest, AWholeDuelOverTcpConservesTheCoins) {
    Player a, b;
    long gameId = match(a, b);
    ASSERT_GT(gameId, 0);
    a.client->send(packed<msocket::StartGameRequest>(gameId));
    b.client->send(packed<msocket::StartGameRequest>(gameId));
    for (int n = 1; n <= 3; ++n) {
        auto qa = a.client->waitFor(60, 5s);
        auto qb = b.client->waitFor(60, 5s);
        ASSERT_TRUE(qa && qb) << "question " << n;
        auto question = asClient<msocket::QuestionResponse>(qa->text);
        EXPECT_EQ(question->questionNumber, n);
        a.client->send(packed<msocket::AnswerRequest>(gameId, rightPosition(*question), n));
        // Picks the next of four positions, which is wrong by construction: 2 becomes 3, and 4
        // wraps around to 1.
        b.client->send(packed<msocket::AnswerRequest>(gameId, rightPosition(*question) % 4 + 1, n));
        // Both players answer, so each client gets two verdicts per question. Both are taken here,
        // or a leftover one would be mistaken for a verdict of the next round.
        for (auto* client : {a.client.get(), b.client.get()}) {
            ASSERT_TRUE(client->waitFor(62, 5s));
            ASSERT_TRUE(client->waitFor(62, 5s));
        }
    }
    auto end = a.client->waitFor(1114, 5s);
    ASSERT_TRUE(end);
    auto result = asClient<msocket::MissionEndResponse>(end->text);
    ASSERT_EQ(result->players.size(), 2u);
    // The order of the players in the result is not assumed; a's entry is found by id.
    long change = result->players[0]->userId == a.id ? result->players[0]->coinChange : result->players[1]->coinChange;
    EXPECT_EQ(change, 1000);
    // Both began with 5000 and staked 1000. The winner ends with 6000 and the loser with 4000, so
    // the total is still 10000.
    EXPECT_EQ(balance(a.id), 6000);
    EXPECT_EQ(balance(b.id), 4000);
    // The ledger entries add up to the whole balance, so the starting coins must be booked there
    // too and not just the 1000 won.
    EXPECT_EQ(app->storage().ledgerSum(a.id), 6000);

    a.client->send(packed<msocket::UserInfoRequest>(a.id));
    auto info = a.client->waitFor(300005, 5s);
    ASSERT_TRUE(info);
    EXPECT_EQ(asClient<msocket::UserInfoResponse>(info->text)->coin, 6000);
    // Every frame the client got can survive its "fewer than 30 bytes" rule.
    EXPECT_GE(a.client->smallestFrame(), 30u);
    EXPECT_GE(b.client->smallestFrame(), 30u);
}

TEST_F(GameProtocolTest, ChatIsRelayedAndAReconnectedPlayerRejoinsTheDuel) {
    Player a, b;
    long gameId = match(a, b);
    a.client->send(packed<msocket::StartGameRequest>(gameId));
    b.client->send(packed<msocket::StartGameRequest>(gameId));
    // The first question has to be out before the chat and the dropped connection, so that both
    // happen in a running duel.
    ASSERT_TRUE(a.client->waitFor(60, 5s));
    // The quotes would break the JSON around the text if they were not escaped on the way.
    b.client->send(packed<msocket::ChatRequest>(gameId, std::string("good \"luck\" :)")));
    for (auto* client : {a.client.get(), b.client.get()}) {
        auto chat = client->waitFor(1300, 5s);
        ASSERT_TRUE(chat);
        auto response = asClient<msocket::ChatResponse>(chat->text);
        EXPECT_EQ(response->userId, b.id);
        EXPECT_EQ(response->text, "good \"luck\" :)");
    }

    a.client->close();  // the connection drops in the middle of question 1
    auto again = connect();
    // No login on the new connection: the player is recognised by id, game and the secret that
    // login() kept from the first one.
    again->send(packed<msocket::ReconnectionRequest>(2, a.id, gameId, secrets[a.id]));
    auto state = again->waitFor(3, 5s);
    ASSERT_TRUE(state);
    auto response = asClient<msocket::ReconnectionResponse>(state->text);
    EXPECT_EQ(response->reconnectKind, 2);
    EXPECT_EQ(response->gameId, gameId);
    EXPECT_EQ(response->questionNumber, 1);
    ASSERT_TRUE(again->waitFor(300007, 5s));
    // Same search as rightPosition(), repeated because the answers come in another response type
    // here.
    int right = 1;
    for (size_t i = 0; i < response->answers.size(); ++i)
        if (response->answers[i].rfind("Right", 0) == 0) right = static_cast<int>(i) + 1;
    // The answer still belongs to question 1, the one that was open when the connection dropped.
    again->send(packed<msocket::AnswerRequest>(gameId, right, 1));
    auto verdict = again->waitFor(62, 5s);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->fields()[1], "1");
}

TEST_F(GameProtocolTest, ASecondLoginInvalidatesTheFirstConnection) {
    auto first = connect();
    long id = login(*first, "net-twice");
    auto second = connect();
    // The same account must give the same id, so this is one player on two connections and not two
    // players.
    EXPECT_EQ(login(*second, "net-twice"), id);
    first->send(packed<msocket::UserInfoRequest>(id));
    auto invalid = first->waitFor(9999, 5s);
    ASSERT_TRUE(invalid);
    EXPECT_FALSE(invalid->success());
    // The newer connection goes on working: what became invalid is the older connection, not the
    // player.
    second->send(packed<msocket::UserInfoRequest>(id));
    EXPECT_TRUE(second->waitFor(300005, 5s));
}

TEST_F(GameProtocolTest, StoppingTheServerEndsRunningDuelsWithTheStakesReturned) {
    Player a, b;
    long gameId = match(a, b);
    a.client->send(packed<msocket::StartGameRequest>(gameId));
    b.client->send(packed<msocket::StartGameRequest>(gameId));
    ASSERT_TRUE(a.client->waitFor(60, 5s));
    // The stake of 1000 is taken while the duel runs: 5000 becomes 4000.
    EXPECT_EQ(balance(a.id), 4000);
    // stop() leaves the app object in place, so this reference can still be read after it.
    // TearDown calls stop() once more, so a second call has to be harmless.
    auto& storage = app->storage();
    app->stop();
    // The result must reach the client before the connection is closed: stopping may not drop
    // replies that are waiting to go out.
    EXPECT_TRUE(a.client->waitFor(1114, 5s));
    EXPECT_TRUE(a.client->waitClosed(5s));
    EXPECT_EQ(storage.player(a.id)->coin, 5000);
    EXPECT_EQ(storage.player(b.id)->coin, 5000);
}

// The client reads nothing after a ping reply in the same frame: pings mixed into a stream of
// requests must not cost a single reply.
TEST_F(GameProtocolTest, PingRepliesNeverHideTheRepliesThatFollowThem) {
    auto client = connect();
    long id = login(*client, "net-pinger");
    // Each round holds two requests, so 90 reach the server at once.
    constexpr int rounds = 45;  // within the request burst
    std::string frames;
    for (int i = 0; i < rounds; ++i) {
        // The ping comes first in each frame, so its reply is ready just before one that must not
        // be hidden behind it.
        std::string payload = "{\"r\":[{\"v\":\"1\"},{\"v\":\"" + packed<msocket::UserInfoRequest>(id) + "\"}]}";
        frames += msocket::encodeClientFrame(payload);
    }
    // One write for all frames lets replies pile up, which is when the server would pack several
    // into a frame.
    client->sendRaw(frames);
    int pings = 0, infos = 0;
    while (pings < rounds || infos < rounds) {
        auto message = client->next(5s);
        // Five seconds without a message end the loop, so a lost reply shows up as a wrong count
        // below and not as a hang.
        if (!message) break;
        pings += message->code == 1;
        infos += message->code == 300005;
    }
    EXPECT_EQ(pings, rounds);
    EXPECT_EQ(infos, rounds);
}
