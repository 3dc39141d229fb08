/*
 * Sends real requests through the shared HttpClient to a local test server and checks what each
 * completion reports. Transfers run on the client's workers, but a response callback runs only
 * when the test's own thread drains the scheduler's queue, which pumpUntil does in a loop. The
 * callback copies the response into an Outcome owned by the test, so that object has to outlive
 * the request. The /slow route is held at a gate, which lets a test keep workers busy for as long
 * as it needs. Teardown opens the gate and ends the client before the server and the Director.
 */
#include "engine/network/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/TestHttpServer.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

using namespace engine;
using testing_support::Gate;
using testing_support::TestHttpServer;

namespace {

// Copies of what a callback saw, readable after the response is gone. The defaults tell "never
// called" from a real result: a code of -1 differs from the 0 of a failed connection, and an empty
// thread id equals no running thread.
struct Outcome {
    bool done = false;
    bool succeed = false;
    long code = -1;
    std::string body;
    std::string error;
    std::string tag;
    std::thread::id thread;
};

// Runs the main-thread queue, as the frame loop does, until `finished` or a generous limit.
bool pumpUntil(const std::function<bool()>& finished) {
    // A steady clock keeps the limit unaffected by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the queue is drained, so one that already holds returns true
    // without running anything. After 20 seconds the answer is false, and the caller's assertion
    // reports it.
    while (!finished()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Response callbacks run inside this call, on the calling thread.
        Director::shared().getScheduler()->runFunctionsInMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Returns a request with one reference that belongs to the caller, who releases it after sending.
// The callback holds the outcome by reference, so the outcome must live until the callback has run
// or the client has dropped the request.
HttpRequest* makeRequest(const std::string& url, const std::string& tag, Outcome& outcome) {
    auto* request = new HttpRequest();
    request->setUrl(url);
    request->setTag(tag);
    request->setResponseCallback([&outcome](HttpClient*, HttpResponse* response) {
        outcome.done = true;
        outcome.succeed = response->isSucceed();
        outcome.code = response->getResponseCode();
        // Copied as a range rather than as a C string, so a zero byte in the body survives; the
        // /echo case with binary data relies on this.
        outcome.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        outcome.error = response->getErrorBuffer();
        outcome.tag = response->getHttpRequest()->getTag();
        outcome.thread = std::this_thread::get_id();
    });
    return request;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogToStderr(false);
        Director::shared().reset();
        server.server().Get(
            "/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.server().Get("/moved",
                            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        server.server().Get("/header", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("X-Test"), "text/plain");
        });
        server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Joins the received content type and body, so one comparison checks both.
            res.set_content(req.get_header_value("Content-Type") + ":" + req.body, "text/plain");
        });
        // The target has a GET handler only, so a client that repeated the POST there would not
        // get "hello".
        server.server().Post("/post-moved",
                             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        // Each call reports its arrival, then waits until the gate is opened, so a test can know
        // that a transfer is in progress.
        server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            gate.arrive();
            res.set_content("late", "text/plain");
        });
        server.start();
    }

    // The order matters. Opening the gate first frees handlers still waiting in /slow, which would
    // otherwise hold up the server's stop. The client goes before the Director because its workers
    // queue completions on the Director's scheduler.
    void TearDown() override {
        gate.open();
        HttpClient::destroyInstance();
        server.stop();
        Director::shared().reset();
    }

    // Our reference is released right after sending, as the client holds its own while the request
    // is pending. A failed ASSERT leaves only this helper: the calling test goes on and sees the
    // outcome's defaults.
    void sendAndWait(const std::string& url, Outcome& outcome) {
        auto* request = makeRequest(url, "tag-1", outcome);
        HttpClient::getInstance()->send(request);
        request->release();
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
    }

    TestHttpServer server;
    Gate gate;
};

}  // namespace

TEST_F(HttpClientTest, CompletionCarriesStatusBodyAndTagOnTheMainThread) {
    // A null body marks the row that must fail. There the server did answer, so the code is 404,
    // yet the request counts as unsuccessful and the status must appear in the error text.
    struct Case {
        const char* path;
        bool succeed;
        long code;
        const char* body;
    } cases[] = {
        {"/text", true, 200, "hello"},
        {"/empty", true, 200, ""},
        {"/moved", true, 200, "hello"},  // the redirect is followed
        {"/missing", false, 404, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome outcome;
        sendAndWait(server.url(c.path), outcome);
        EXPECT_EQ(outcome.succeed, c.succeed);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.tag, "tag-1");
        EXPECT_EQ(outcome.thread, std::this_thread::get_id());
        if (c.body)
            EXPECT_EQ(outcome.body, c.body);
        else
            EXPECT_NE(outcome.error.find("404"), std::string::npos) << outcome.error;
    }
}

TEST_F(HttpClientTest, CompletionWaitsForTheMainThreadQueue) {
    Outcome outcome;
    auto* request = makeRequest(server.url("/text"), "t", outcome);
    HttpClient::getInstance()->send(request);
    request->release();
    // Waits on the server's count instead of pumpUntil, which would drain the queue and run the
    // callback.
    ASSERT_TRUE(server.waitForRequests(1));
    // The transfer is over, but nothing runs until the main thread drains its queue.
    EXPECT_FALSE(outcome.done);
    ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
    EXPECT_TRUE(outcome.succeed);
}

TEST_F(HttpClientTest, RefusedConnectionReportsAnErrorText) {
    Outcome outcome;
    sendAndWait("http://127.0.0.1:" + std::to_string(testing_support::closedPort()) + "/text", outcome);
    EXPECT_FALSE(outcome.succeed);
    // No HTTP status was received, so the code is 0; the outcome's initial -1 would mean the
    // callback never ran.
    EXPECT_EQ(outcome.code, 0);
    EXPECT_FALSE(outcome.error.empty());
}

TEST_F(HttpClientTest, OnlyWebAddressesAreFetched) {
    Outcome outcome;
    // A file address still completes through the callback, as a failure with no body, so a caller
    // is not left waiting.
    sendAndWait("file:///etc/hostname", outcome);
    EXPECT_FALSE(outcome.succeed);
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(HttpClientTest, PostSendsItsBodyAndARedirectIsFollowedWithAGet) {
    // The first row has a zero byte inside its data, hence the explicit lengths: 10 bytes of body,
    // and 33 of content type plus a colon plus those 10 make 44. It fails if the body is cut at
    // the zero byte on the way out or back.
    struct Case {
        const char* path;
        std::string body;
        std::string expected;
    } cases[] = {
        {"/echo", std::string("a=1&b=\0two", 10), std::string("application/x-www-form-urlencoded:a=1&b=\0two", 44)},
        {"/echo", "", "application/x-www-form-urlencoded:"},
        {"/post-moved", "x=1", "hello"},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        auto* request = makeRequest(server.url(c.path), "post", outcome);
        request->setRequestType(HttpRequest::Type::POST);
        request->setRequestData(c.body.data(), c.body.size());
        request->setHeaders({"Content-Type: application/x-www-form-urlencoded"});
        HttpClient::getInstance()->send(request);
        request->release();
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; })) << c.path;
        EXPECT_TRUE(outcome.succeed) << c.path << ": " << outcome.error;
        EXPECT_EQ(outcome.body, c.expected) << c.path;
    }
}

TEST_F(HttpClientTest, HeadersAreSent) {
    Outcome outcome;
    auto* request = makeRequest(server.url("/header"), "h", outcome);
    request->setHeaders({"X-Test: yes"});
    HttpClient::getInstance()->send(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.body, "yes");
}

TEST_F(HttpClientTest, TimeoutsAreSettingsWithTheDefaults) {
    auto* client = HttpClient::getInstance();
    EXPECT_EQ(client->getTimeoutForConnect(), 10);
    EXPECT_EQ(client->getTimeoutForRead(), 60);
    // The gate stays shut, so only the timeout can end this request. One second is well inside
    // pumpUntil's 20; the default of 60 would outlast it. The setting ends with the client
    // instance in TearDown.
    client->setTimeoutForRead(1);
    Outcome outcome;
    sendAndWait(server.url("/slow"), outcome);
    EXPECT_FALSE(outcome.succeed);
    EXPECT_FALSE(outcome.error.empty());
}

TEST_F(HttpClientTest, ImmediateRequestPassesRequestsStuckOnASlowServer) {
    // One worker is left over for immediate requests. The final wait names three slots by hand,
    // which fits a WORKER_COUNT of 4, so a change to that constant has to be carried over there.
    Outcome slow[HttpClient::WORKER_COUNT - 1];
    for (auto& outcome : slow) {
        auto* request = makeRequest(server.url("/slow"), "slow", outcome);
        HttpClient::getInstance()->send(request);
        request->release();
    }
    // Without this wait the fast request might find a normal worker still free, and its success
    // would prove nothing.
    ASSERT_TRUE(gate.waitForArrivals(HttpClient::WORKER_COUNT - 1));  // every normal worker is busy
    Outcome fast;
    auto* request = makeRequest(server.url("/text"), "fast", fast);
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return fast.done; }));
    EXPECT_EQ(fast.body, "hello");
    // The slow requests must still be pending here, which shows that the fast one overtook them
    // rather than followed them.
    for (const auto& outcome : slow)
        EXPECT_FALSE(outcome.done);
    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return slow[0].done && slow[1].done && slow[2].done; }));
}

TEST_F(HttpClientTest, ShutdownCancelsTransfersInFlightAndDropsTheQueue) {
    Outcome inFlight[HttpClient::WORKER_COUNT - 1];
    Outcome queued;
    for (auto& outcome : inFlight) {
        auto* request = makeRequest(server.url("/slow"), "slow", outcome);
        HttpClient::getInstance()->send(request);
        request->release();
    }
    // Once all the normal workers are held at the gate, the next ordinary request can only sit in
    // the queue.
    ASSERT_TRUE(gate.waitForArrivals(HttpClient::WORKER_COUNT - 1));
    // This reference is kept past the shutdown so that the count can be read afterwards; it is
    // released at the end.
    auto* waiting = makeRequest(server.url("/text"), "queued", queued);
    HttpClient::getInstance()->send(waiting);

    // Returns although the server never answers: the transfers are aborted and the workers joined.
    HttpClient::getInstance()->shutdown();
    EXPECT_TRUE(HttpClient::getInstance()->isShutdown());
    // Drains the queue once more, so a completion left there by the shutdown would run now and set
    // a done flag.
    Director::shared().getScheduler()->runFunctionsInMainThread();
    for (const auto& outcome : inFlight)
        EXPECT_FALSE(outcome.done);
    EXPECT_FALSE(queued.done);
    // The client let go of the queued request: ours is the only reference left.
    EXPECT_EQ(waiting->getReferenceCount(), 1u);

    // Later requests are refused with a log line and released.
    Outcome late;
    auto* lateRequest = makeRequest(server.url("/text"), "late", late);
    HttpClient::getInstance()->send(lateRequest);
    // A count of 1 straight after sending shows that the refused request was not kept by the
    // client.
    EXPECT_EQ(lateRequest->getReferenceCount(), 1u);
    lateRequest->release();
    waiting->release();
}

TEST_F(HttpClientTest, AnAnswerOverItsSizeLimitIsCutOffAsItArrives) {
    // 300 MB streamed from memory in 64 kB pieces, with and without a declared length; the
    // server counts what it handed out, which shows that the rest was never sent.
    constexpr size_t HUGE_BYTES = 300u << 20;
    constexpr size_t PIECE = 64u << 10;
    // Atomic because the server's threads add to it while the test's thread resets and reads it.
    std::atomic<size_t> served{0};
    // Serves both routes. The total is 4,800 whole pieces, so the declared length is met exactly,
    // and returning false at the end stops the provider.
    auto stream = [&served](size_t offset, httplib::DataSink& sink) {
        static const std::string piece(PIECE, 'x');
        served += PIECE;
        return offset < HUGE_BYTES && sink.write(piece.data(), piece.size());
    };
    server.server().Get("/huge-chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", stream);
    });
    server.server().Get("/huge-declared", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(HUGE_BYTES, "application/octet-stream",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) { return stream(offset, sink); });
    });
    // The /text body is 5 bytes, so a limit of 5 accepts it and 4 refuses it: the limit itself is
    // still allowed.
    struct Case {
        const char* path;
        size_t limit;
        bool succeed;
    } cases[] = {
        {"/huge-chunked", 1u << 20, false},
        {"/huge-declared", 1u << 20, false},
        {"/text", 5, true},  // exactly at the limit
        {"/text", 4, false},
    };
    std::mutex linesMutex;
    std::vector<std::string> lines;  // written on the client's worker
    setLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    auto refusalLogged = [&] {
        std::lock_guard<std::mutex> lock(linesMutex);
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("refused") != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
        // The counter and the log lines start afresh for each case, so an earlier refusal cannot
        // satisfy a later check.
        served = 0;
        {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.clear();
        }
        Outcome outcome;
        auto* request = makeRequest(server.url(c.path), "big", outcome);
        request->setMaxResponseSize(c.limit);
        HttpClient::getInstance()->send(request);
        request->release();
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.succeed, c.succeed);
        if (c.succeed)
            continue;
        EXPECT_TRUE(outcome.body.empty());
        EXPECT_NE(outcome.error.find("larger than " + std::to_string(c.limit)), std::string::npos) << outcome.error;
        // Looked up once, without waiting, so the worker has to log the refusal before the
        // completion reaches the main thread.
        EXPECT_TRUE(refusalLogged());
        // The bound is far above the 1 MB limit because data already buffered in the sockets
        // counts as served, yet far below the full 300 MB. For /text the counter stays 0.
        EXPECT_LT(served.load(), 64u << 20) << "the transfer is cut off, not read to the end";
    }
    // Ends the workers before the sink is removed, since they may still log through it. The sink
    // refers to this test's mutex and lines, so it must be gone before they are.
    HttpClient::destroyInstance();
    setLogSink({});
}
