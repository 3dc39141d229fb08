// The game rules with no sockets: recording sessions, an in-memory database, a small question
// file and a hand-advanced clock. Requests are packed by the client's own request classes and
// replies read by its response classes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/ChatRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/LoginRequest.h"
#include "msocket/requests/ReadyRequest.h"
#include "msocket/requests/ReconnectionRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "server/ClientView.h"
#include "server/QuestionFiles.h"
#include "server/content/QuestionBank.h"
#include "server/game/GameService.h"
#include "server/game/ManualTimerService.h"
#include "server/game/MessageCodes.h"
#include "server/TestBackend.h"
#include "server/storage/SqliteStorage.h"

namespace servertest {

class FakeSession : public server::Session {
public:
    explicit FakeSession(std::string peer) : peer_(std::move(peer)) {}
    void send(std::string text) override { sent.push_back(std::move(text)); }
    void close() override { closed = true; }
    std::string peerAddress() const override { return peer_; }

    // Removes and returns the texts with `code`, oldest first.
    std::vector<std::string> take(int code) {
        std::vector<std::string> taken, kept;
        for (std::string& text : sent) (codeOf(text) == code ? taken : kept).push_back(std::move(text));
        sent = std::move(kept);
        return taken;
    }
    // The one text with `code`; fails the test when there is not exactly one.
    std::string one(int code) {
        std::vector<std::string> taken = take(code);
        EXPECT_EQ(taken.size(), 1u) << "messages with code " << code;
        return taken.empty() ? std::string() : taken.back();
    }
    template <typename Response>
    std::shared_ptr<Response> reply(int code) {
        return asClient<Response>(one(code));
    }

    std::vector<std::string> sent;
    bool closed = false;

private:
    std::string peer_;
};

class GameFixture : public ::testing::Test {
protected:
    static server::ServerConfig shortConfig() {
        server::ServerConfig c;
        c.duelQuestions = 3;
        c.questionSeconds = 10;
        c.questionLeadMs = 0;
        c.missionLeadMs = 0;
        c.missionResultMs = 0;
        c.missionTimeoutResultMs = 0;
        c.missionGraceMs = 0;
        c.resultDisplayMs = 0;
        c.startTimeoutSeconds = 5;
        c.botAfterSeconds = 0;
        c.graceSeconds = 30;
        c.missionTarget = 2;
        c.missionSeconds = 30;
        return c;
    }

    void SetUp() override {
        engine::setLogToStderr(false);
        contentDir = makeContentDir("qv-game", 30);
        bank = std::make_unique<server::QuestionBank>(contentDir.string());
        game = std::make_unique<server::GameService>(config, storage, *bank, clock, 11);
    }
    void TearDown() override {
        game.reset();
        std::filesystem::remove_all(contentDir);
        engine::setLogToStderr(true);
    }

    std::shared_ptr<FakeSession> open(const std::string& peer = "10.0.0.7") {
        auto session = std::make_shared<FakeSession>(peer);
        game->onOpen(session);
        return session;
    }
    // The text travels as the client sends it: inside its envelope, which the server decodes.
    void request(const std::shared_ptr<FakeSession>& session, const std::string& text) {
        std::string payload = "{\"r\":[{\"v\":\"" + text + "\"}]}";
        auto texts = msocket::parseEnvelope(payload.data(), payload.size());
        ASSERT_TRUE(texts) << "not an envelope: " << text;
        for (const std::string& each : *texts) game->onRequest(session, each);
    }

    // Logs a device account in and returns its id; the login's resumption secret goes to `secrets`.
    long login(const std::shared_ptr<FakeSession>& session, const std::string& account) {
        request(session, packed<msocket::LoginRequest>(account, std::string(), std::string("test device"), 1, 2));
        auto reply = session->reply<msocket::LoginResponse>(server::code::LOGIN);
        EXPECT_TRUE(reply->success);
        secrets[reply->userId] = reply->resumeSecret;
        return reply->userId;
    }
    // The ReconnectionRequest the client sends after reopening: with the last login's secret.
    void reconnect(const std::shared_ptr<FakeSession>& session, long userId, long gameId) {
        request(session, packed<msocket::ReconnectionRequest>(2, userId, gameId, secrets[userId]));
    }
    // Lets the question's reading time pass, so that an answer is taken.
    void read() { clock.advance(config.minAnswerMs); }

    struct Duelist {
        std::shared_ptr<FakeSession> session;
        long id = 0;
    };
    // Two players logged in, matched and started; both have the first question.
    std::pair<Duelist, Duelist> startedDuel(long& gameId) {
        Duelist a{open("10.0.0.1")}, b{open("10.0.0.2")};
        a.id = login(a.session, "device-a");
        b.id = login(b.session, "device-b");
        request(a.session, packed<msocket::FindingRequest>());
        request(b.session, packed<msocket::FindingRequest>());
        auto found = a.session->reply<msocket::FindingResponse>(server::code::FINDING);
        b.session->take(server::code::FINDING);
        gameId = found->gameId;
        request(a.session, packed<msocket::StartGameRequest>(gameId));
        request(b.session, packed<msocket::StartGameRequest>(gameId));
        return {a, b};
    }

    // The position (1..4) of the right answer in a question as shown: the file's right answers
    // all start with "Right".
    static int rightPosition(const msocket::QuestionResponse& q) {
        for (size_t i = 0; i < q.answers.size(); ++i)
            if (q.answers[i].rfind("Right", 0) == 0) return static_cast<int>(i) + 1;
        return 0;
    }
    static int wrongPosition(const msocket::QuestionResponse& q) { return rightPosition(q) % 4 + 1; }

    long coins(long id) { return static_cast<long>(storage.player(id)->coin); }
    void expectLedgerWhole(long id) { EXPECT_EQ(storage.ledgerSum(id), storage.player(id)->coin) << "player " << id; }

    // First member: the storage's migration lines are not printed.
    struct QuietLog {
        QuietLog() { engine::setLogToStderr(false); }
    } quietLog;
    server::ServerConfig config = shortConfig();
    std::unique_ptr<server::DatabaseStorage> ownedStorage = testStorage();
    server::DatabaseStorage& storage = *ownedStorage;
    server::ManualTimerService clock;
    std::filesystem::path contentDir;
    std::unique_ptr<server::QuestionBank> bank;
    std::unique_ptr<server::GameService> game;
    std::map<long, std::string> secrets;
};

}  // namespace servertest
