// One player's TCP connection: a read chain (read, split the client's frames, hand their
// message texts to the game loop, read again), a write queue that starts writing only when
// idle, and one error path that tears the connection down. Runs on the event loop it was
// accepted onto; calls from the game loop are posted there.
#pragma once

// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "msocket/FrameSplitter.h"
#include "server/game/Session.h"

namespace server {

struct ConnectionLimits {
    int requestsPerSecond = 50;
    int requestBurst = 100;
    size_t maxOutgoingBytes = 1 << 20;
    size_t maxPayload = 32 * 1024;
};

class Connection : public Session, public std::enable_shared_from_this<Connection> {
public:
    // Receives the message texts of one read, in order, on the connection's thread.
    using RequestHandler = std::function<void(const std::shared_ptr<Connection>&, std::vector<std::string>)>;
    using CloseHandler = std::function<void(const std::shared_ptr<Connection>&)>;

    Connection(asio::ip::tcp::socket socket, ConnectionLimits limits, RequestHandler onRequests, CloseHandler onClosed);

    void start();

    // Session: safe from any thread.
    void send(std::string messageText) override;
    void close() override;
    std::string peerAddress() const override { return peer_; }

    // Closes at once, dropping what is queued (server shutdown after the final messages).
    void abort();

    // Frames of at least this size always reach the client (it drops shorter lone reads).
    static constexpr size_t MIN_FRAME_SIZE = 30;
    // Server frames for texts, each padded to MIN_FRAME_SIZE when shorter.
    static std::vector<std::string> framesFor(const std::vector<std::string>& texts);

private:
    void readSome();
    void handleBytes(size_t count);
    bool allowRequest();
    void flushPending();
    void writeNext();
    void fail(const std::string& reason);

    asio::ip::tcp::socket socket_;
    ConnectionLimits limits_;
    RequestHandler onRequests_;
    CloseHandler onClosed_;
    std::string peer_;
    std::array<char, 16 * 1024> readBuffer_;
    msocket::FrameSplitter splitter_;
    std::mutex outboxMutex_;
    std::vector<std::string> outbox_;  // filled by send() on any thread
    std::vector<std::string> pendingTexts_;
    bool flushPosted_ = false;
    std::deque<std::string> writeQueue_;
    size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closeAfterWrite_ = false;
    bool closed_ = false;
    // Token bucket of the request rate limit.
    double tokens_;
    std::chrono::steady_clock::time_point lastRefill_;
    int droppedRequests_ = 0;
};

}  // namespace server
