// The socket controller against a real peer on 127.0.0.1: queues, batching, opening and its
// retries, closing, keep-alive, the response event and the network and application events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ControllerTestSupport.h"
#include "GlobalNames.h"
#include "data/UserData.h"
#include "engine/support/EngineTestSupport.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "msocket/SocketController.h"
#include "msocket/requests/ChatRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/RankingRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/UserInfoResponse.h"

namespace msocket {
namespace {

using namespace controllertest;

// A request that counts its deletions, so a test sees that none leaks and none is freed twice.
class CountedRequest : public IRequest {
public:
    CountedRequest(std::string text, std::atomic<int>& deletions) : text_(std::move(text)), deletions_(deletions) {}
    ~CountedRequest() override { ++deletions_; }
    std::string pack() override { return text_; }

private:
    std::string text_;
    std::atomic<int>& deletions_;
};

const std::string RECONNECTION = wire("3|1001,0,2");

class SocketControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::shared().setWritablePath(folder.path());
        engine::UserDefault::shared().reload();
        auto* user = qozuser::UserData::shared();
        user->me->id = 1001;
        user->gameId = -1;
        user->langId = 2;
        engine::NotificationCenter::shared().addObserver(
            this, [this](engine::Ref*) { ++connectingNotifications; }, global::SOCKET_CONNECTING);
    }

    void TearDown() override {
        if (HasFailure()) {
            // The controller's log tells what it was doing when the expectation failed.
            for (const auto& line : logs.lines()) {
                std::fprintf(stderr, "log: %.200s\n", line.c_str());
            }
        }
        if (controller) {
            controller->shutdown();
            controller->release();
        }
        engine::NotificationCenter::shared().removeAllObservers(this);
        if (server) {
            server->stop();
        }
    }

    // A controller on the given port with short waits.
    void makeController(unsigned short port, SocketController::Settings settings = fastSettings()) {
        controller = new SocketController();
        controller->setSettings(settings);
        controller->setScreenServices(screens);
        ServerConfig config;
        config.host = "127.0.0.1";
        config.port = port;
        controller->setServerConfig(config);
        controller->initialize();
    }

    static SocketController::Settings fastSettings() {
        SocketController::Settings settings;
        settings.openWaitStepMillis = 2;
        return settings;
    }

    // Starts the server and a controller, and opens the connection with a first request.
    void connect(SocketController::Settings settings = fastSettings(), int receiveBuffer = 0) {
        server = std::make_unique<TestServer>(0, receiveBuffer);
        makeController(server->port(), settings);
        controller->send(FindingRequest::create());
        ASSERT_TRUE(events.waitForNetwork(global::SOCKET_CONNECT));
        ASSERT_EQ(controller->getState(), SocketController::STATE_CONNECTED);
        ASSERT_TRUE(server->waitForTexts(2));
    }

    // The controller's saved settings live here and go with the test.
    enginetest::TempDir folder;
    LogLines logs;
    EventLog events;
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>();
    std::unique_ptr<TestServer> server;
    SocketController* controller = nullptr;
    std::atomic<int> connectingNotifications{0};
};

TEST_F(SocketControllerTest, SendWhileClosedWritesReconnectionThenPendingInOrder) {
    server = std::make_unique<TestServer>();
    makeController(server->port());
    EXPECT_EQ(controller->getState(), SocketController::STATE_INITIAL);
    controller->send(UserInfoRequest::create(1001));
    controller->send(RankingRequest::create(1));
    ASSERT_TRUE(server->waitForTexts(3));
    EXPECT_EQ(server->texts(), (std::vector<std::string>{RECONNECTION, wire("300005|1001"), wire("300006|1")}));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_CONNECT));
    EXPECT_EQ(connectingNotifications, 1);
    EXPECT_NE(controller->getSocketImpl(), nullptr);

    // The busy indicator is shown for the open and hidden when it succeeds, on the main thread.
    ASSERT_TRUE(pumpUntil([&] { return screens->count("busy.hide") >= 1; }));
    EXPECT_EQ(screens->calls().front(), "busy.show:DIALOG_GEAR_CONNECTING_TITLE");
    EXPECT_TRUE(screens->allOnThread(std::this_thread::get_id()));

    // Closed, then a new request: a second connection, reported as a reconnect.
    controller->close();
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_DISCONNECT));
    EXPECT_EQ(controller->getState(), SocketController::STATE_CLOSED);
    EXPECT_FALSE(qozuser::UserData::shared()->loggedIn);
    controller->send(FindingRequest::create());
    ASSERT_TRUE(server->waitForTexts(5));
    const auto frames = server->frames();
    EXPECT_EQ(frames.back().connection, 1);
    EXPECT_EQ(frames.back().texts, (std::vector<std::string>{RECONNECTION, "300003"}));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_RECONNECT));
    EXPECT_EQ(events.countNetwork(global::SOCKET_CONNECT), 1);
    EXPECT_EQ(connectingNotifications, 2);
}

TEST_F(SocketControllerTest, SendWhileOpeningJoinsThePendingQueueWithoutASecondOpen) {
    // Nothing listens at first, so the open series is still going when the second request comes.
    const unsigned short port = unusedPort();
    SocketController::Settings settings;
    settings.openWaitStepMillis = 50;
    makeController(port, settings);
    controller->send(UserInfoRequest::create(1001));
    ASSERT_TRUE(logs.waitFor("Will opening socket after 50 millis"));
    EXPECT_NE(controller->getState(), SocketController::STATE_CONNECTED);
    controller->send(RankingRequest::create(3));
    EXPECT_EQ(connectingNotifications, 1);

    server = std::make_unique<TestServer>(port);
    ASSERT_TRUE(server->waitForTexts(3));
    const auto frames = server->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].texts, (std::vector<std::string>{RECONNECTION, wire("300005|1001"), wire("300006|3")}));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_CONNECT));
    EXPECT_GE(events.countNetwork(global::SOCKET_CONNECT_FAIL), 1);
    EXPECT_EQ(connectingNotifications, 1);
    EXPECT_EQ(server->connections(), 1);
}

TEST_F(SocketControllerTest, BurstGoesOutAsOneFrameAndDuplicatesOnce) {
    // Nothing listens until the whole burst is queued, so it all waits for the same connection.
    const unsigned short port = unusedPort();
    SocketController::Settings settings;
    settings.openWaitStepMillis = 20;
    makeController(port, settings);
    controller->send(UserInfoRequest::create(1001));
    controller->send(RankingRequest::create(1));
    controller->send(UserInfoRequest::create(1001));
    controller->send(ChatRequest::create(5, "gl"));
    server = std::make_unique<TestServer>(port);
    ASSERT_TRUE(server->waitForTexts(4));
    const auto frames = server->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].texts,
              (std::vector<std::string>{RECONNECTION, wire("300005|1001"), wire("300006|1"), wire("1300|5,gl")}));
    EXPECT_EQ(logs.countPrefix("Duplicate message: "), 1);
}

TEST_F(SocketControllerTest, RequestIsWrittenAtOnceWithoutWaitingForAPoll) {
    // With a one-minute poll, only the wake-up on send can get the request out in time.
    SocketController::Settings settings = fastSettings();
    settings.pollIntervalMillis = 60000;
    connect(settings);
    ASSERT_TRUE(server->waitForTexts(2));
    for (int i = 1; i <= 3; ++i) {
        controller->send(StartGameRequest::create(i));
        ASSERT_TRUE(server->waitForTexts(2 + i, 5s)) << "request " << i << " waited for the poll";
        EXPECT_EQ(server->texts().back(), wire("1108|" + std::to_string(i)));
    }
}

// A lone request is written by send() itself, without waiting: when the peer does not read, the
// part the socket cannot take goes to the sending thread, and later requests follow it whole and
// in order once the peer reads again.
TEST_F(SocketControllerTest, SendNeverWaitsForAPeerThatDoesNotRead) {
    connect(fastSettings(), 4096);
    server->pauseReading(true);
    const std::string filler(60000, 'z');
    const int bigRequests = 40;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int i = 0; i < bigRequests; ++i) {
            controller->send(ChatRequest::create(i, filler));
        }
        controller->send(StartGameRequest::create(9));
        sent = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return sent.load(); }, 5s)) << "send() waited for the network";
    EXPECT_EQ(server->texts().size(), 2u) << "nothing read while paused";

    server->pauseReading(false);
    sender.join();
    ASSERT_TRUE(server->waitForTexts(2 + bigRequests + 1));
    const auto texts = server->texts();
    for (int i = 0; i < bigRequests; ++i) {
        EXPECT_EQ(texts[2 + i], wire("1300|" + std::to_string(i) + ",") + filler) << "request " << i;
    }
    EXPECT_EQ(texts.back(), wire("1108|9"));
    EXPECT_EQ(controller->getState(), SocketController::STATE_CONNECTED);
}

TEST_F(SocketControllerTest, CloseWithQueuedRequestsWritesThemBeforeClosing) {
    // The server stops reading and keeps a small window, so a large batch stays in the write.
    connect(fastSettings(), 4096);
    ASSERT_TRUE(server->waitForTexts(2));
    server->pauseReading(true);
    const int bigRequests = 160;
    const std::string filler(60000, 'x');
    for (int i = 0; i < bigRequests; ++i) {
        controller->send(ChatRequest::create(i, filler));
    }
    // The sender has started on the big requests; far more than the socket buffers hold is
    // queued or being written while the server does not read.
    ASSERT_TRUE(pumpUntil([&] { return logs.countPrefix("Data need send: {\"v\":\"1300") >= 1; }));
    controller->send(StartGameRequest::create(77));
    EXPECT_EQ(controller->close(), SocketController::STATE_CONNECTED) << "the close had to wait";
    EXPECT_EQ(controller->getState(), SocketController::STATE_CONNECTED);

    server->pauseReading(false);
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_DISCONNECT));
    EXPECT_EQ(logs.count("Socket force close"), 1);
    EXPECT_EQ(controller->getState(), SocketController::STATE_CLOSED);
    ASSERT_TRUE(server->waitForTexts(2 + bigRequests + 1));
    EXPECT_EQ(server->texts().back(), wire("1108|77"));
}

TEST_F(SocketControllerTest, FailedWriteLosesItsBatchOnlyAndKeepsLaterRequestsInOrder) {
    // Everything below waits for one connection, so it forms one batch far larger than the
    // socket buffers; the server does not read it, so that single write stays blocked.
    const unsigned short port = unusedPort();
    SocketController::Settings settings;
    settings.openWaitStepMillis = 20;
    makeController(port, settings);
    const std::string filler(60000, 'y');
    const int bigRequests = 160;
    for (int i = 0; i < bigRequests; ++i) {
        controller->send(ChatRequest::create(i, filler));
    }
    server = std::make_unique<TestServer>(port, 4096, true);
    ASSERT_TRUE(pumpUntil([&] { return logs.countPrefix("Data need send: {\"v\":\"1300") == bigRequests; }));
    EXPECT_EQ(logs.count("Sender start working"), 1);
    // Queued behind the blocked write, then the server drops the connection with a reset.
    controller->send(StartGameRequest::create(1));
    controller->send(StartGameRequest::create(2));
    server->resetConnection();
    server->pauseReading(false);
    ASSERT_TRUE(pumpUntil([&] { return logs.countPrefix("Sending Thread: ") == 1; }));
    EXPECT_EQ(controller->getState(), SocketController::STATE_FAILED);

    // The next request reopens; what was made before it and never written goes out first, in
    // the order made, behind the reconnection request. The failed batch is lost.
    controller->send(StartGameRequest::create(3));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_RECONNECT));
    ASSERT_TRUE(server->waitForTexts(4));
    const auto frames = server->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].connection, 1);
    EXPECT_EQ(frames[0].texts, (std::vector<std::string>{RECONNECTION, wire("1108|1"), wire("1108|2"), wire("1108|3")}));
}

TEST_F(SocketControllerTest, CloseWhenNotOpenChangesNothing) {
    server = std::make_unique<TestServer>();
    makeController(server->port());
    EXPECT_EQ(controller->close(), SocketController::STATE_INITIAL);
    EXPECT_EQ(logs.count("Do not need close socket becase Socket is unavailable"), 1);
    EXPECT_EQ(controller->getState(), SocketController::STATE_INITIAL);
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(SocketControllerTest, OwnCloseIsNoConnectionFailure) {
    connect();
    controller->close();
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_DISCONNECT));
    EXPECT_EQ(controller->getState(), SocketController::STATE_CLOSED);
    EXPECT_EQ(controller->getSocketImpl(), nullptr);
    EXPECT_EQ(logs.count("Close socket done"), 1);
    EXPECT_EQ(logs.countPrefix("Exception in Receiving Data"), 0);
    EXPECT_EQ(logs.count("Server closed the connection"), 0);
    // A second close has nothing to do.
    controller->close();
    EXPECT_EQ(logs.count("Do not need close socket becase Socket is unavailable"), 1);
}

TEST_F(SocketControllerTest, CloseSyncClosesAtOnceWithoutEvents) {
    connect();
    EXPECT_EQ(controller->closeSync(), SocketController::STATE_CLOSED);
    EXPECT_EQ(controller->getState(), SocketController::STATE_CLOSED);
    EXPECT_EQ(controller->getSocketImpl(), nullptr);
    EXPECT_EQ(logs.count("Close socket done"), 1);
    EXPECT_EQ(events.countNetwork(global::SOCKET_DISCONNECT), 0);
    // The connection can be opened again.
    controller->send(RankingRequest::create(1));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_RECONNECT));
    ASSERT_TRUE(server->waitForTexts(4));
    EXPECT_EQ(server->frames().back().texts, (std::vector<std::string>{RECONNECTION, wire("300006|1")}));
}

TEST_F(SocketControllerTest, RequestMadeWhileClosingOpensAgainOnceClosed) {
    connect();
    // A listener on the receiving thread holds the close thread in its wait for the reader, so
    // the controller stays in the closing state until the test lets it go.
    std::mutex mutex;
    std::condition_variable changed;
    bool inListener = false;
    bool release = false;
    events.setOnResponse([&](void*) {
        std::unique_lock<std::mutex> lock(mutex);
        inListener = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    server->sendTexts({wire("300005,1|1001,1,1")});
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, WAIT, [&] { return inListener; }));
    }
    // A write just finished may still count as in flight, which defers the close to the sending
    // thread for a moment; the state is watched without a condition to wait on.
    controller->close();
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (controller->getState() != SocketController::STATE_CLOSING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(controller->getState(), SocketController::STATE_CLOSING);
    controller->send(RankingRequest::create(1));
    EXPECT_EQ(controller->getState(), SocketController::STATE_CLOSING);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();

    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_RECONNECT));
    const auto network = events.network();
    EXPECT_EQ(std::count(network.begin(), network.end(), global::SOCKET_DISCONNECT), 1);
    ASSERT_TRUE(server->waitForTexts(4));
    EXPECT_EQ(server->frames().back().connection, 1);
    EXPECT_EQ(server->frames().back().texts, (std::vector<std::string>{RECONNECTION, wire("300006|1")}));
}

TEST_F(SocketControllerTest, ServerClosingTheConnectionMarksItFailedAndTheNextSendReopens) {
    connect();
    server->closeConnection();
    ASSERT_TRUE(logs.waitFor("Server closed the connection"));
    EXPECT_EQ(controller->getState(), SocketController::STATE_FAILED);
    controller->close();
    EXPECT_EQ(logs.count("Do not need close socket becase Socket is unavailable"), 1);

    controller->send(RankingRequest::create(3));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_RECONNECT));
    ASSERT_TRUE(server->waitForTexts(4));
    const auto frames = server->frames();
    EXPECT_EQ(frames.back().connection, 1);
    EXPECT_EQ(frames.back().texts, (std::vector<std::string>{RECONNECTION, wire("300006|3")}));
}

struct GiveUpCase {
    const char* name;
    bool onStartScreen;
    int loginScreens;
};

// Test listings show the case's name instead of its bytes.
void PrintTo(const GiveUpCase& c, std::ostream* os) {
    *os << c.name;
}

class SocketControllerGiveUpTest : public SocketControllerTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(SocketControllerGiveUpTest, NoServerFailsElevenTimesThenHandsOverToLogin) {
    screens->startScreen = GetParam().onStartScreen;
    const unsigned short port = unusedPort();
    makeController(port);
    controller->send(UserInfoRequest::create(1001));
    ASSERT_TRUE(logs.waitFor("trying to open socket exceed to max = 10, current= 11"));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_CONNECT_FAIL, 11));
    EXPECT_EQ(logs.countPrefix("Open socket exception: "), 11);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(logs.count("Will opening socket after " + std::to_string(k * 2) + " millis"), 1) << k;
    }
    EXPECT_EQ(controller->getState(), SocketController::STATE_FAILED);

    ASSERT_TRUE(pumpUntil([&] { return qozuser::UserData::shared()->me->id == -1; }));
    EXPECT_EQ(screens->count("login"), GetParam().loginScreens);
    EXPECT_EQ(screens->calls().back(), GetParam().loginScreens ? "login" : "busy.hide");

    // The request made before is still pending; without a player id no reconnection goes first.
    server = std::make_unique<TestServer>(port);
    controller->send(RankingRequest::create(1));
    ASSERT_TRUE(server->waitForTexts(2));
    EXPECT_EQ(server->texts(), (std::vector<std::string>{wire("300005|1001"), wire("300006|1")}));
    EXPECT_EQ(events.countNetwork(global::SOCKET_CONNECT_FAIL), 11);
}

INSTANTIATE_TEST_SUITE_P(Screens, SocketControllerGiveUpTest,
                         ::testing::Values(GiveUpCase{"OtherScreen", false, 1}, GiveUpCase{"StartScreen", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketControllerTest, BackgroundDuringAnOpenEndsItSilentlyAndForegroundOpensAgain) {
    qozuser::UserData::shared()->gameId = 55;
    const unsigned short port = unusedPort();
    SocketController::Settings settings;
    settings.openWaitStepMillis = 60000;  // the series would never retry on its own in this test
    makeController(port, settings);
    controller->send(UserInfoRequest::create(1001));
    ASSERT_TRUE(logs.waitFor("Will opening socket after 60000 millis"));

    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_BACKGROUND));
    EXPECT_EQ(logs.count("Receive app transite to background event."), 1);
    EXPECT_EQ(logs.count("open thread is running, will kill"), 1);

    server = std::make_unique<TestServer>(port);
    dispatcher->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_FOREGROUND));
    EXPECT_EQ(logs.count("Receive app become to active event. Socket will open again"), 1);
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_CONNECT));
    ASSERT_TRUE(server->waitForTexts(2));
    EXPECT_EQ(server->texts(), (std::vector<std::string>{wire("3|1001,55,2"), wire("300005|1001")}));
    // The killed series neither retried nor reported again.
    EXPECT_EQ(events.countNetwork(global::SOCKET_CONNECT_FAIL), 1);
    EXPECT_EQ(logs.countPrefix("Open socket exception: "), 1);
}

TEST_F(SocketControllerTest, BackgroundWhileConnectedClosesAndForegroundReconnects) {
    connect();
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_BACKGROUND));
    EXPECT_EQ(logs.count("will close socket"), 1);
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_DISCONNECT));
    // A request made in the background opens the connection silently and waits for the
    // foreground, which sends it behind the reconnection request and reports the reconnect.
    controller->send(RankingRequest::create(1));
    ASSERT_TRUE(logs.waitFor("Open socket successful", 2));
    EXPECT_EQ(server->texts().size(), 2u);
    dispatcher->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_FOREGROUND));
    ASSERT_TRUE(pumpUntil([&] { return events.countNetwork(global::SOCKET_RECONNECT) == 1; }));
    ASSERT_TRUE(server->waitForTexts(4));
    EXPECT_EQ(server->frames().back().connection, 1);
    EXPECT_EQ(server->frames().back().texts, (std::vector<std::string>{RECONNECTION, wire("300006|1")}));
    EXPECT_EQ(server->connections(), 2);
}

TEST_F(SocketControllerTest, NetworkDownClosesAndNetworkUpReopens) {
    connect();
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(global::NETWORK_DISCONNECT));
    EXPECT_EQ(logs.count("Socket will close"), 1);
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_DISCONNECT));
    ASSERT_TRUE(pumpUntil([&] { return screens->count("nosignal.show") == 1; }));

    dispatcher->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(global::NETWORK_CONNECT));
    ASSERT_TRUE(events.waitForNetwork(global::SOCKET_RECONNECT));
    ASSERT_TRUE(pumpUntil([&] { return screens->count("nosignal.hide") == 1; }));
    ASSERT_TRUE(server->waitForTexts(3));
    EXPECT_EQ(server->frames().back().texts, (std::vector<std::string>{RECONNECTION}));
    EXPECT_TRUE(screens->allOnThread(std::this_thread::get_id()));
}

TEST_F(SocketControllerTest, IdleConnectionSendsKeepAlivePings) {
    SocketController::Settings settings = fastSettings();
    settings.pollIntervalMillis = 5;
    settings.keepAliveThreshold = 4;
    connect(settings);
    ASSERT_TRUE(server->waitForTexts(4));
    const auto texts = server->texts();
    EXPECT_EQ(texts[2], "1");
    EXPECT_EQ(texts[3], "1");
    // Pings are separate frames, one per keep-alive period.
    EXPECT_GE(server->frames().size(), 3u);
}

TEST_F(SocketControllerTest, KeepAliveCountsConnectedTimeNotWakeUps) {
    // Eleven passes of 20 ms: no ping can come before 220 ms of connected time, however many
    // requests wake the loop meanwhile.
    SocketController::Settings settings = fastSettings();
    settings.pollIntervalMillis = 20;
    settings.keepAliveThreshold = 10;
    const auto start = std::chrono::steady_clock::now();
    connect(settings);
    for (int i = 1; i <= 30; ++i) {
        controller->send(StartGameRequest::create(i));
        ASSERT_TRUE(server->waitForTexts(2 + i));
    }
    ASSERT_TRUE(pumpUntil([&] {
        const auto texts = server->texts();
        return std::find(texts.begin(), texts.end(), "1") != texts.end();
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 220ms);
}

TEST_F(SocketControllerTest, ResponsesAreDispatchedOnTheReceivingThreadAndReleasedAfterward) {
    connect();
    IResponse* kept = nullptr;
    events.setOnResponse([&kept](void* response) {
        kept = static_cast<IResponse*>(response);
        kept->retain();
    });
    // A ping reply and an unknown code deliver nothing; the user info arrives as a response.
    server->sendTexts({wire("1,1")});
    server->sendTexts({wire("777,1|x"), wire("300005,1|1001,7200,9")});
    ASSERT_TRUE(events.waitForResponses(1));
    EXPECT_EQ(events.responses(), (std::vector<int>{UserInfoResponse::CODE}));
    EXPECT_TRUE(events.allResponsesOffThread(std::this_thread::get_id()));
    EXPECT_TRUE(logs.waitFor("Server responsed ping request. You living!"));
    EXPECT_EQ(logs.count("Do not have Handler with msgId: 777"), 1);

    ASSERT_NE(kept, nullptr);
    auto* info = dynamic_cast<UserInfoResponse*>(kept);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->success);
    EXPECT_EQ(info->msgId, UserInfoResponse::CODE);
    EXPECT_EQ(info->coin, 7200);
    // Every delivered response hides the busy indicator (the open hid it once already).
    ASSERT_TRUE(pumpUntil([&] { return screens->count("busy.hide") >= 2; }));
    // The transport keeps no reference once the listeners have returned.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(SocketControllerTest, ShutdownJoinsAWaitingOpenSeriesAndFreesEveryRequest) {
    SocketController::Settings settings;
    settings.openWaitStepMillis = 60000;
    makeController(unusedPort(), settings);
    std::atomic<int> deletions{0};
    controller->send(new CountedRequest("a", deletions));
    controller->send(new CountedRequest("b", deletions));
    ASSERT_TRUE(logs.waitFor("Will opening socket after 60000 millis"));
    const auto start = std::chrono::steady_clock::now();
    controller->shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the waiting series was not woken";
    EXPECT_EQ(deletions, 2);
    // After shutdown nothing is queued any more, and nothing leaks.
    controller->send(new CountedRequest("c", deletions));
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(controller->open(), SocketController::STATE_CLOSED);
}

TEST_F(SocketControllerTest, ShutdownWhileConnectedStopsBothLoops) {
    connect();
    std::atomic<int> deletions{0};
    controller->shutdown();
    EXPECT_EQ(controller->getState(), SocketController::STATE_CLOSED);
    EXPECT_EQ(controller->getSocketImpl(), nullptr);
    controller->send(new CountedRequest("late", deletions));
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(events.responses().empty());
}

}  // namespace
}  // namespace msocket
