// One player's TCP connection: a read chain (read, split the client's frames, hand their
// message texts to the game loop, read again), a write queue that writes only when idle, the
// deadlines that close a stalled or silent connection, and one error path that tears the
// connection down. Runs on the network loop it was accepted onto; calls from the game loop
// are handed over to it.
#pragma once

// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "msocket/FrameSplitter.h"
#include "server/game/Session.h"

namespace server {

class NetworkLoop;
class Connection;

// The replies of one batch of work on the game loop: while one is open on a thread, connections
// that get texts are handed to their network loops when it closes, once each, instead of at their
// first text, so that a network loop cannot take a connection's outbox halfway through the batch
// and write its replies in two writes.
class ReplyBatch {
public:
    ReplyBatch();
    ~ReplyBatch();
    ReplyBatch(const ReplyBatch&) = delete;
    ReplyBatch& operator=(const ReplyBatch&) = delete;

    // The batch open on this thread, or nullptr.
    static ReplyBatch* current();
    void add(std::shared_ptr<Connection> connection) { touched_.push_back(std::move(connection)); }

private:
    ReplyBatch* outer_;
    std::vector<std::shared_ptr<Connection>> touched_;
};

struct ConnectionLimits {
    int requestsPerSecond = 50;
    int requestBurst = 100;
    size_t maxOutgoingBytes = 1 << 20;
    size_t maxPayload = 32 * 1024;
    // Deadlines; zero turns one off.
    std::chrono::milliseconds frameTimeout{5000};   // a frame begun must be complete by then
    std::chrono::milliseconds loginTimeout{15000};  // from the accept to a login or a resumption
    std::chrono::milliseconds idleTimeout{60000};   // silence allowed; the client pings every 18 s
};

class Connection : public Session, public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;

    Connection(asio::ip::tcp::socket socket, NetworkLoop& loop, const ConnectionLimits& limits);

    void start();

    // Session: safe from any thread.
    void send(std::string messageText) override;
    void close() override;
    void loggedIn() override { loggedIn_.store(true, std::memory_order_relaxed); }
    std::string peerAddress() const override { return peer_; }

    // Closes at once, dropping what is queued (server shutdown after the final messages).
    void abort();

    // Frames of at least this size always reach the client (it drops shorter lone reads).
    static constexpr size_t MIN_FRAME_SIZE = 30;
    // Server frames for texts in order, each padded to MIN_FRAME_SIZE when shorter. A ping reply
    // always ends its frame: the client reads nothing after it in the same frame.
    static std::vector<std::string> framesFor(const std::vector<std::string>& texts);

    // At the end of the reply batch that first gave the outbox texts.
    void handOverOutbox();

    // Called by the network loop on its thread.
    void takeOutbox();
    void flushPending();
    // The reason to close now, or nullptr while every deadline holds.
    const char* overdue(Clock::time_point now) const;
    // The one error path; `logged` false when the caller logs (throttled) itself.
    void fail(const std::string& reason, bool logged = true);
    size_t loopIndex = 0;  // place in the loop's list of connections
    bool dirty = false;    // on the loop's list of connections to write at the end of the pass

private:
    void readSome();
    void handleBytes(size_t count);
    bool allowRequest(Clock::time_point now);
    void writeNext();

    asio::ip::tcp::socket socket_;
    NetworkLoop& loop_;
    const ConnectionLimits& limits_;
    std::string peer_;
    // Client frames are small; a longer one is put together over several reads.
    std::array<char, 1024> readBuffer_;
    msocket::FrameSplitter splitter_;
    std::mutex outboxMutex_;
    std::vector<std::string> outbox_;  // filled by send() on any thread
    bool awaitingBatchEnd_ = false;     // a reply batch hands the outbox over when it ends
    std::vector<std::string> pendingTexts_;
    std::vector<std::string> writing_;  // frames of the write in flight
    std::vector<std::string> queued_;   // frames waiting for it
    size_t queuedBytes_ = 0;
    bool closeAfterWrite_ = false;
    bool closed_ = false;
    std::atomic<bool> loggedIn_{false};
    Clock::time_point openedAt_;
    Clock::time_point lastReadAt_;
    Clock::time_point frameStartedAt_;  // of the incomplete frame held, if any
    // Token bucket of the request rate limit.
    double tokens_;
    Clock::time_point lastRefill_;
    int droppedRequests_ = 0;
};

}  // namespace server
