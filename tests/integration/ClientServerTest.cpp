// The client library against the real game server: socket controllers, requests, responses and
// the player data through a login, the balance, the mission offer, a whole duel between two
// client players, and a connection dropped in the middle of a duel and resumed.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "Classes/msocket/controller/ControllerTestSupport.h"
#include "GlobalNames.h"
#include "data/UserData.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "integration/ChildProcess.h"
#include "msocket/SocketController.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/LoginRequest.h"
#include "msocket/requests/PingRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/GetMissionResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/UserInfoResponse.h"

namespace {

using namespace std::chrono_literals;
using msocket::SocketController;

// Drives client controllers inside the test process against a server child process that is started
// anew for each test. Requests go out through a controller's send; replies come back as events on
// the shared dispatcher, where one listener keeps them in a list that the tests poll by type and
// predicate. Polling also runs the main loop, so work the controllers post there gets done while a
// test waits. The list only grows, so a test either counts the matching replies before it sends or
// waits for a running total. The player data is one process-wide object, reset before each test.
constexpr int LANGUAGE = 2;
constexpr int DUEL_QUESTIONS = 3;
// Handed to the server as a flag, like the stake and the question count, so the expectations use
// the same numbers the server runs with.
constexpr long STARTING_COINS = 5000;
constexpr long STAKE = 1000;

// Every response delivered to "n.response", retained, in arrival order. With two controllers in
// one process both deliver here; the tests tell the players apart by the ids in the bodies.
class Responses {
public:
    Responses() {
        listener_ = engine::EventListenerCustom::create(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
            auto* response = static_cast<msocket::IResponse*>(event->getUserData());
            // The event carries a bare pointer, so the list takes a reference of its own; a test
            // can then read the response long after its delivery ended.
            response->retain();
            std::lock_guard lock(mutex_);
            all_.push_back(response);
        });
        engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(listener_, 5);
    }
    ~Responses() {
        // The callback captures this object, so the listener is removed before the references are
        // given back.
        engine::Director::shared().getEventDispatcher()->removeEventListener(listener_);
        std::lock_guard lock(mutex_);
        for (msocket::IResponse* r : all_) r->release();
    }

    // The responses of the type matching `accept`, waiting (and running the main loop, where the
    // controllers post their screen work) until `count` exist.
    template <typename T>
    std::vector<T*> waitFor(size_t count, std::function<bool(T&)> accept = {}, std::chrono::milliseconds bound = 20s) {
        // Rebuilt on every poll and returned as the last poll left it. When the time runs out the
        // caller gets a shorter list, possibly empty, and no failure is raised here, so callers
        // check the size. The list may also hold more than the count asked for.
        std::vector<T*> found;
        controllertest::pumpUntil(
            [&] {
                found = matching<T>(accept);
                return found.size() >= count;
            },
            bound);
        return found;
    }
    // Gives the earliest match in arrival order, which may have arrived before the call, or null
    // when none comes in time. The list keeps the reference, so the caller must not release the
    // pointer.
    template <typename T>
    T* waitForOne(std::function<bool(T&)> accept = {}, std::chrono::milliseconds bound = 20s) {
        auto found = waitFor<T>(1, accept, bound);
        return found.empty() ? nullptr : found.front();
    }
    // The lock is held for the whole scan, including the calls of `accept`. The mutex is not
    // recursive, so a predicate must not call back into this object.
    template <typename T>
    std::vector<T*> matching(std::function<bool(T&)> accept = {}) {
        std::lock_guard lock(mutex_);
        std::vector<T*> found;
        for (msocket::IResponse* r : all_) {
            if (r->msgId != T::CODE) continue;
            auto* typed = dynamic_cast<T*>(r);
            if (typed != nullptr && (!accept || accept(*typed))) found.push_back(typed);
        }
        return found;
    }

private:
    engine::EventListenerCustom* listener_ = nullptr;
    std::mutex mutex_;
    std::vector<msocket::IResponse*> all_;
};

// Starts the server in SetUp and owns the controllers that newController makes. TearDown takes the
// controllers down first and the server after them, so a test body needs no clean-up of its own.
class ClientServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process use the same path in turn, as TearDown removes it.
        dir_ = std::filesystem::temp_directory_path() / ("qv-integration-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        engine::FileUtils::shared().setWritablePath(dir_.string() + "/");
        engine::UserDefault::shared().reload();
        auto* user = qozuser::UserData::shared();
        user->initialize();
        // The player data outlives a single test, and the resume test stores both a user id and a
        // game id in it, so old values are overwritten here.
        user->me->id = -1;
        user->gameId = -1;
        user->langId = LANGUAGE;
        // Lead, result display and minimum answer time are set to zero to keep a duel short. The
        // bot setting serves the resume test, where one player searches alone; the two-player duel
        // sends both searches back to back and checks that they were paired with each other.
        server_ = std::make_unique<integration::ServerProcess>(
            QV_SERVER_BINARY, QV_CONTENT_WWW,
            std::vector<std::string>{"--duel-questions", std::to_string(DUEL_QUESTIONS), "--question-seconds", "3",
                                     "--question-lead-ms", "0", "--result-display-ms", "0", "--min-answer-ms", "0",
                                     "--start-timeout", "2",
                                     "--bot-after", "1", "--starting-coins", std::to_string(STARTING_COINS),
                                     "--stake", std::to_string(STAKE)});
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(server_->running()) << server_->log();
    }
    void TearDown() override {
        // Printed before anything is taken down, while the server object can still be asked for
        // its log.
        if (HasFailure()) {
            for (const auto& line : logs_.lines()) std::fprintf(stderr, "client: %.200s\n", line.c_str());
            std::fprintf(stderr, "server log:\n%s\n", server_ ? server_->log().c_str() : "");
        }
        for (SocketController* c : controllers_) {
            c->shutdown();
            c->release();
        }
        // The main thread's queue may still hold work of the controllers' last responses.
        engine::Director::shared().mainLoop(0.f);
        // The vanishing-server test clears this pointer after the kill, so the check of the exit
        // status is left out there.
        if (server_) {
            EXPECT_EQ(server_->stop(), 0) << "the server did not stop cleanly";
        }
        std::filesystem::remove_all(dir_);
    }

    // Needs a running server, because it asks for its port. Settings, screens and address are all
    // in place before initialize. The fixture keeps the pointer and releases it in TearDown, so a
    // test must not release it.
    SocketController* newController(SocketController::Settings settings = {}) {
        auto* controller = new SocketController();
        // Overrides whatever the caller passed for this field; the other settings go through as
        // given.
        settings.openWaitStepMillis = 20;
        controller->setSettings(settings);
        controller->setScreenServices(screens_);
        msocket::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = static_cast<unsigned short>(server_->gamePort());
        controller->setServerConfig(config);
        controller->initialize();
        controllers_.push_back(controller);
        return controller;
    }

    // Logs a device account in through the controller; the reply.
    msocket::LoginResponse* login(SocketController* controller, const std::string& account) {
        auto* user = qozuser::UserData::shared();
        // Counting first tells the new reply from older ones. With one login reply already held,
        // `before` is 1, the wait asks for 2 and index 1 is returned. Replies are not matched to a
        // controller, so logins have to run one after another.
        const size_t before = responses_.matching<msocket::LoginResponse>().size();
        controller->send(msocket::LoginRequest::create(account, "", user->mobileInfo, user->platformCode, LANGUAGE));
        auto replies = responses_.waitFor<msocket::LoginResponse>(before + 1);
        return replies.size() > before ? replies[before] : nullptr;
    }

    // Asks the server for the balance and returns the coins of the newest reply for this user, or
    // -1 when no new one arrives in time. Filtering by user id keeps the other player's replies
    // out of the count.
    long balanceOf(SocketController* controller, long userId) {
        const size_t before = responses_.matching<msocket::UserInfoResponse>([&](auto& r) { return r.userId == userId; }).size();
        controller->send(msocket::UserInfoRequest::create(userId));
        auto replies = responses_.waitFor<msocket::UserInfoResponse>(before + 1, [&](auto& r) { return r.userId == userId; });
        return replies.size() > before ? replies.back()->coin : -1;
    }

    controllertest::LogLines logs_;
    std::shared_ptr<controllertest::RecordingScreens> screens_ = std::make_shared<controllertest::RecordingScreens>();
    // Built before SetUp runs, so the listener is registered before the first controller exists.
    Responses responses_;
    std::unique_ptr<integration::ServerProcess> server_;
    std::vector<SocketController*> controllers_;
    std::filesystem::path dir_;
};

TEST_F(ClientServerTest, DeviceLoginBalanceAndMissionOffer) {
    SocketController* controller = newController();
    msocket::LoginResponse* first = login(controller, "it-device-1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->success) << first->message;
    EXPECT_GT(first->userId, 0);
    EXPECT_FALSE(first->name.empty());
    EXPECT_EQ(first->coin, STARTING_COINS);
    EXPECT_LE(first->gameId, 0);  // nothing to rejoin
    EXPECT_FALSE(first->adId3.empty());

    // The player data takes the refreshed balance from the user-info reply.
    EXPECT_EQ(balanceOf(controller, first->userId), STARTING_COINS);
    // The reply can be in the list before the client has stored its balance, so the player data is
    // polled and not read at once.
    ASSERT_TRUE(controllertest::pumpUntil([&] { return qozuser::UserData::shared()->coin == STARTING_COINS; }));
    EXPECT_EQ(qozuser::UserData::shared()->me->coin, STARTING_COINS);

    controller->send(msocket::GetMissionRequest::create());
    auto* mission = responses_.waitForOne<msocket::GetMissionResponse>();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(mission->success) << mission->message;
    EXPECT_GT(mission->missionId, 0);
    EXPECT_GT(mission->target, 0);
    EXPECT_GT(mission->timeLimit, 0);
    EXPECT_GT(mission->rewardCoin, 0);

    // The same device is the same account on a new connection.
    controller->close();
    ASSERT_TRUE(controllertest::pumpUntil([&] { return controller->getState() == SocketController::STATE_CLOSED; }));
    // Nothing opens the connection explicitly: sending on the closed controller has to bring up a
    // new one.
    msocket::LoginResponse* again = login(controller, "it-device-1");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->success);
    EXPECT_EQ(again->userId, first->userId);
}

// Both controllers feed the same list, so the totals cover both players: two matches, two copies
// of each question, four verdicts per question and two ends.
TEST_F(ClientServerTest, WholeDuelBetweenTwoClientPlayersConservesCoins) {
    SocketController* controllers[2] = {newController(), newController()};
    long ids[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
        msocket::LoginResponse* reply = login(controllers[p], "it-duelist-" + std::to_string(p));
        ASSERT_TRUE(reply != nullptr && reply->success);
        ids[p] = reply->userId;
    }
    const long before = balanceOf(controllers[0], ids[0]) + balanceOf(controllers[1], ids[1]);

    for (SocketController* c : controllers) c->send(msocket::FindingRequest::create());
    // Both players' controllers deliver the match, so it is seen twice.
    auto found = responses_.waitFor<msocket::FindingResponse>(2, [](auto& r) { return r.success; });
    ASSERT_EQ(found.size(), 2u);
    const long gameId = found[0]->gameId;
    EXPECT_EQ(found[1]->gameId, gameId);
    EXPECT_EQ(found[0]->stake, STAKE);
    ASSERT_EQ(found[0]->questionCount, DUEL_QUESTIONS);
    // A set makes the order of the two players irrelevant, while a foreign id in either place
    // makes it differ.
    const std::set<long> matched = {found[0]->playerA.userId, found[0]->playerB.userId};
    EXPECT_EQ(matched, (std::set<long>{ids[0], ids[1]})) << "matched with someone else (a bot?)";
    for (SocketController* c : controllers) c->send(msocket::StartGameRequest::create(gameId));

    // Each question reaches both players; each answers it (player 0 always the first answer).
    for (int asked = 1; asked <= DUEL_QUESTIONS; ++asked) {
        // The total runs on from round to round: 2, 4, then 6. The exact comparison below also
        // catches a question delivered too often.
        auto questions = responses_.waitFor<msocket::QuestionResponse>(2 * asked);
        ASSERT_EQ(questions.size(), static_cast<size_t>(2 * asked)) << "question " << asked << " lost";
        const msocket::QuestionResponse* q = questions.back();
        ASSERT_EQ(q->answers.size(), 4u);
        // A keep-alive rides in the same frame as each answer, so that its reply meets the
        // verdicts, the next question and the end of the duel on the way back.
        for (int p = 0; p < 2; ++p) {
            controllers[p]->send(msocket::PingRequest::create());
            // Player 0 sends answer 1 and player 1 sends answer 2, so the two never give the same
            // one.
            controllers[p]->send(msocket::AnswerRequest::create(gameId, p + 1, q->questionNumber));
        }
        // Both verdicts reach both controllers.
        auto verdicts = responses_.waitFor<msocket::AnswerResponse>(4 * asked);
        ASSERT_EQ(verdicts.size(), static_cast<size_t>(4 * asked)) << "a verdict of question " << asked << " lost";
    }
    auto ends = responses_.waitFor<msocket::MissionEndResponse>(2);
    ASSERT_EQ(ends.size(), 2u) << "the end of the duel was lost";
    const msocket::MissionEndResponse* end = ends[0];
    ASSERT_EQ(end->players.size(), 2u);
    // What one player gains the other must lose, for instance +1000 against -1000.
    EXPECT_EQ(end->players[0]->coinChange + end->players[1]->coinChange, 0) << "the stakes do not balance";

    long after = 0;
    for (int p = 0; p < 2; ++p) {
        const long balance = balanceOf(controllers[p], ids[p]);
        const auto* mine = *std::find_if(end->players.begin(), end->players.end(),
                                         [&](const auto* player) { return player->userId == ids[p]; });
        // Checks the balance the server now reports against the change announced at the end of the
        // duel, for each player alone; the sum is compared after the loop.
        EXPECT_EQ(balance, STARTING_COINS + mine->coinChange) << "player " << p;
        after += balance;
    }
    EXPECT_EQ(after, before);
    // Three questions with a keep-alive from each of two players make at least 6 replies. A lower
    // bound leaves room for further ones.
    EXPECT_GE(logs_.count("Server responsed ping request. You living!"), 2 * DUEL_QUESTIONS);
}

TEST_F(ClientServerTest, ConnectionDroppedInADuelIsResumedByTheReconnectionRequest) {
    SocketController* controller = newController();
    msocket::LoginResponse* reply = login(controller, "it-resumer");
    ASSERT_TRUE(reply != nullptr && reply->success);
    auto* user = qozuser::UserData::shared();
    // What the start screen keeps of the login for the reconnection.
    user->me->id = reply->userId;
    ASSERT_FALSE(reply->resumeSecret.empty());
    user->setResumeSecret(reply->resumeSecret);

    // Alone in matchmaking, the server's bot joins.
    controller->send(msocket::FindingRequest::create());
    auto* found = responses_.waitForOne<msocket::FindingResponse>([](auto& r) { return r.success; });
    ASSERT_NE(found, nullptr);
    // With the user id and the secret stored above, this completes what the test puts into the
    // player data before the drop.
    user->gameId = found->gameId;
    controller->send(msocket::StartGameRequest::create(found->gameId));
    // Waiting for a question makes sure that the duel is under way when the connection goes.
    ASSERT_NE(responses_.waitForOne<msocket::QuestionResponse>(), nullptr);

    // The device's network goes away and comes back: the controller closes, opens again and
    // writes the reconnection request first.
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(global::NETWORK_DISCONNECT));
    // The connect event must meet a controller that has already closed, so the test waits between
    // the two events.
    ASSERT_TRUE(controllertest::pumpUntil([&] { return controller->getState() == SocketController::STATE_CLOSED; }));
    dispatcher->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(global::NETWORK_CONNECT));

    // The test sends no reconnection request itself, so this reply shows that the controller did.
    auto* resumed = responses_.waitForOne<msocket::ReconnectionResponse>();
    ASSERT_NE(resumed, nullptr);
    ASSERT_TRUE(resumed->success) << resumed->message;
    EXPECT_EQ(resumed->reconnectKind, msocket::ReconnectionResponse::DUEL);
    EXPECT_EQ(resumed->gameId, found->gameId);
    // Only a lower bound, because the duel may have moved on while the connection was down.
    EXPECT_GE(resumed->questionNumber, 1);
    EXPECT_EQ(resumed->answers.size(), 4u);
    const std::set<long> players = {resumed->playerA.userId, resumed->playerB.userId};
    EXPECT_TRUE(players.contains(reply->userId));
    ASSERT_TRUE(controllertest::pumpUntil([&] { return user->loggedIn.load(); }));

    // The duel goes on over the new connection: the answer to the resumed question is judged.
    const size_t judged = responses_.matching<msocket::AnswerResponse>([&](auto& r) { return r.userId == reply->userId; }).size();
    controller->send(msocket::AnswerRequest::create(found->gameId, 1, resumed->questionNumber));
    auto verdicts = responses_.waitFor<msocket::AnswerResponse>(judged + 1, [&](auto& r) { return r.userId == reply->userId; });
    EXPECT_EQ(verdicts.size(), judged + 1) << "the answer on the new connection was not judged";
    // The resumption must not have passed through the login screen.
    EXPECT_EQ(screens_->count("login"), 0);
}

}  // namespace

namespace {

TEST_F(ClientServerTest, ServerThatVanishesEndsInTheLoginScreenAfterTheRetries) {
    SocketController::Settings settings;
    settings.maxOpenAttempts = 3;
    SocketController* controller = newController(settings);
    msocket::LoginResponse* reply = login(controller, "it-vanishing");
    ASSERT_TRUE(reply != nullptr && reply->success);

    server_->kill9();
    // The closed connection is noticed by the reader; the next request finds no server.
    ASSERT_TRUE(controllertest::pumpUntil([&] { return controller->getState() == SocketController::STATE_FAILED; }));
    controller->send(msocket::UserInfoRequest::create(reply->userId));
    ASSERT_TRUE(controllertest::pumpUntil([&] { return screens_->count("login") == 1; }));
    // With three attempts allowed, three opens fail and leave three exception lines. The count of
    // 3 is then past the logged maximum of 2, one less than the setting, and the client gives up
    // once.
    EXPECT_EQ(logs_.count("trying to open socket exceed to max = 2, current= 3"), 1);
    EXPECT_EQ(logs_.countPrefix("Open socket exception: "), 3);
    // A killed server cannot meet TearDown's check for a clean exit, so the pointer is cleared.
    server_.reset();
}

}  // namespace
