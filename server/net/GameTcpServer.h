// The game protocol's listener: one network loop per event-loop thread, each accepted socket
// pinned to one of them round robin, every message text handed to the single game loop. It caps
// connections in all and per address, and backs off when the process is out of descriptors.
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
#include <unordered_map>
#include <vector>

#include "server/net/Connection.h"
#include "server/net/LogThrottle.h"
#include "server/net/NetworkLoop.h"

namespace server {

class GameService;
struct ServerConfig;

class GameTcpServer {
public:
    // `gameLoop` runs every call into `service`.
    GameTcpServer(asio::io_context& gameLoop, GameService& service, const ServerConfig& config);
    ~GameTcpServer();
    GameTcpServer(const GameTcpServer&) = delete;
    GameTcpServer& operator=(const GameTcpServer&) = delete;

    // Binds and starts `threads` network loops (0: one per CPU this process may run on);
    // returns the bound port or throws std::system_error.
    int start(const std::string& address, int port, int threads);
    void stopAccepting();
    // Closes every connection after its queued writes, waiting at most `timeout`; then aborts the rest.
    void closeAll(std::chrono::milliseconds timeout);
    // From its return on, the network loops hand nothing more to the game loop, which may then
    // be destroyed while the loops (and the sockets they own) still run.
    void detachFromGame();
    // Stops the network loops and joins their threads.
    void stop();

    size_t connectionCount() const { return connections_.load(); }

    // The CPUs this process may run on (its affinity mask), at least 1.
    static int usableCpus();

private:
    void accept();
    void acceptLater();
    // True when the connection may be held; counts it in.
    bool admit(const std::string& address, Connection::Clock::time_point now);
    void closed(const std::shared_ptr<Connection>& connection);
    void toGame(std::vector<NetworkLoop::GameEvent> events);
    // On the game loop: every hand-over queued so far, in one reply batch.
    void runGameEvents();

    asio::io_context& gameLoop_;
    GameService& service_;
    ConnectionLimits limits_;
    size_t maxConnections_;
    size_t maxPerAddress_;  // 0: no cap
    std::vector<std::unique_ptr<NetworkLoop>> loops_;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
    std::unique_ptr<asio::steady_timer> acceptPause_;
    size_t nextLoop_ = 0;
    // Used on the accepting loop's thread only.
    LogThrottle acceptErrorLog_;
    LogThrottle refusalLog_;

    std::mutex gameMutex_;  // held while handing work to the game loop
    bool gameDetached_ = false;
    // Hand-overs waiting for the game loop, in order; a run of them is posted when it starts.
    // After loops_: its connections go before the loops that own their sockets.
    std::vector<std::vector<NetworkLoop::GameEvent>> gameQueue_;

    std::atomic<size_t> connections_{0};
    std::mutex mutex_;
    std::condition_variable drained_;
    std::set<std::shared_ptr<Connection>> open_;
    std::unordered_map<std::string, size_t> perAddress_;
};

}  // namespace server
