// The engine's HTTP client: GET requests on a small fixed pool of worker threads (libcurl), each
// completion delivered on the main thread through the scheduler's main-thread queue.
//
// send() queues a request behind the others; sendImmediate() puts it in a queue of its own that
// one worker serves exclusively, so it never waits behind a long download. Redirects are
// followed (HTTP and HTTPS only). shutdown() cancels transfers in flight, drops the queued
// requests without calling their completions and joins the workers; the singleton's
// destruction calls it. Every answer is held to its request's size limit as it arrives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class HttpRequest;
class HttpResponse;

class HttpClient {
public:
    static constexpr int DEFAULT_CONNECT_TIMEOUT = 10;  // seconds
    static constexpr int DEFAULT_READ_TIMEOUT = 60;     // seconds, the whole request
    static constexpr int WORKER_COUNT = 4;

    static HttpClient* getInstance();
    // Shuts the singleton down and deletes it; the next getInstance() makes a fresh one.
    static void destroyInstance();

    // Both retain the request until its completion has run (or it is dropped at shutdown).
    void send(HttpRequest* request);
    void sendImmediate(HttpRequest* request);

    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const;
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const;

    // Idempotent. Requests sent after it are released at once without a completion.
    void shutdown();
    bool isShutdown() const { return stopping_; }

private:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void enqueue(HttpRequest* request, bool immediate);
    void workerLoop(bool immediateOnly);
    void perform(HttpRequest* request, HttpResponse* response);
    static int onProgress(void* client, long long, long long, long long, long long);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<HttpRequest*> queue_;
    std::deque<HttpRequest*> immediateQueue_;
    // Requests whose transfer was cut short by the shutdown, released by shutdown() itself.
    std::vector<HttpRequest*> cancelled_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connectTimeout_{DEFAULT_CONNECT_TIMEOUT};
    std::atomic<int> readTimeout_{DEFAULT_READ_TIMEOUT};
};

}  // namespace engine
