// The game protocol's listener: one io_context per event-loop thread, each accepted socket
// pinned to one of them round robin, every message text handed to the single game loop.
#pragma once

// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/net/Connection.h"

namespace server {

class GameService;

class GameTcpServer {
public:
    // `gameLoop` runs every call into `service`.
    GameTcpServer(asio::io_context& gameLoop, GameService& service, ConnectionLimits limits, int maxConnections);
    ~GameTcpServer();
    GameTcpServer(const GameTcpServer&) = delete;
    GameTcpServer& operator=(const GameTcpServer&) = delete;

    // Binds and starts `threads` event loops; returns the bound port or throws std::system_error.
    int start(const std::string& address, int port, int threads);
    void stopAccepting();
    // Closes every connection after its queued writes, waiting at most `timeout`; then aborts the rest.
    void closeAll(std::chrono::milliseconds timeout);
    // Stops the event loops and joins their threads.
    void stop();

    size_t connectionCount() const { return connections_.load(); }

private:
    void accept();

    asio::io_context& gameLoop_;
    GameService& service_;
    ConnectionLimits limits_;
    int maxConnections_;
    std::vector<std::unique_ptr<asio::io_context>> loops_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
    size_t nextLoop_ = 0;
    std::atomic<size_t> connections_{0};
    std::mutex mutex_;
    std::condition_variable drained_;
    std::set<std::shared_ptr<Connection>> open_;
};

}  // namespace server
