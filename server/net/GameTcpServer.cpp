/*
 * Accepts players' sockets on the first network loop, spreads them over all loops and carries what
 * those loops read to the game service. A new socket is counted in by admit(), entered in open_,
 * announced through a posted onOpen and only then started; closed() takes it out of the set and
 * the counts again. The open set and address counts are guarded by mutex_, the queue towards the
 * game loop and its detached flag by gameMutex_. Shutdown goes from the acceptor to the loop
 * threads and then to the objects that use their contexts.
 */
#include "server/net/GameTcpServer.h"

#include <sched.h>

#include <algorithm>
#include <future>
#include <thread>

#include "engine/base/Log.h"
#include "server/config/ServerConfig.h"
#include "server/game/GameService.h"

namespace server {
namespace {

// Out of descriptors (or kernel memory), accept fails again at once until a connection closes:
// pausing keeps the server from spinning on it.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};

bool outOfResources(const asio::error_code& error) {
    return error == asio::error::no_descriptors || error == std::errc::too_many_files_open_in_system ||
           error == asio::error::no_buffer_space || error == asio::error::no_memory;
}

// Often enough that a deadline is kept to within a quarter of itself, never busier than 200 Hz.
std::chrono::milliseconds sweepInterval(const ConnectionLimits& limits) {
    std::chrono::milliseconds shortest{0};
    for (std::chrono::milliseconds timeout : {limits.frameTimeout, limits.loginTimeout, limits.idleTimeout})
        if (timeout.count() > 0 && (shortest.count() == 0 || timeout < shortest)) shortest = timeout;
    // With all three deadlines off the zero must skip the clamp, which would turn it into a 5 ms
    // sweep.
    if (shortest.count() == 0) return shortest;
    // With the default limits the shortest deadline is 5000 ms, a quarter of it is 1250, and the
    // clamp brings that down to 1000.
    return std::clamp(shortest / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
}

}  // namespace

GameTcpServer::GameTcpServer(asio::io_context& gameLoop, GameService& service, const ServerConfig& config)
    : gameLoop_(gameLoop),
      service_(service),
      maxConnections_(static_cast<size_t>(config.maxConnections)),
      maxPerAddress_(static_cast<size_t>(config.maxConnectionsPerAddress)) {
    // Connections keep a reference to limits_, so it is filled here, before the first one exists.
    // maxPayload is not set from the configuration and keeps its default.
    limits_.requestsPerSecond = config.requestsPerSecond;
    limits_.requestBurst = config.requestBurst;
    limits_.maxOutgoingBytes = config.maxOutgoingBytes;
    limits_.frameTimeout = std::chrono::milliseconds(config.frameTimeoutMs);
    limits_.loginTimeout = std::chrono::milliseconds(config.loginTimeoutMs);
    limits_.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMs);
}

GameTcpServer::~GameTcpServer() { stop(); }

int GameTcpServer::usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask respects a CPU set narrower than the machine. If the call fails, the
    // fallback may report 0 for unknown, hence the floor of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int GameTcpServer::start(const std::string& address, int port, int threads) {
    if (threads <= 0) threads = usableCpus();
    for (int i = 0; i < threads; ++i)
        loops_.push_back(std::make_unique<NetworkLoop>(
            [this](std::vector<NetworkLoop::GameEvent> events) { toGame(std::move(events)); },
            [this](const std::shared_ptr<Connection>& connection) { closed(connection); }, sweepInterval(limits_)));
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
    // The acceptor's handlers run on loop 0, even for a socket that belongs to another loop, so
    // accept state such as nextLoop_ needs no lock.
    acceptor_ = std::make_unique<asio::ip::tcp::acceptor>(loops_[0]->context());
    acceptor_->open(endpoint.protocol());
    acceptor_->set_option(asio::socket_base::reuse_address(true));
    acceptor_->bind(endpoint);
    acceptor_->listen(asio::socket_base::max_listen_connections);
    acceptPause_ = std::make_unique<asio::steady_timer>(loops_[0]->context());
    // Port 0 lets the system choose, so the number is read back from the socket.
    int bound = acceptor_->local_endpoint().port();
    accept();
    for (auto& loop : loops_) loop->start();
    return bound;
}

void GameTcpServer::detachFromGame() {
    std::lock_guard lock(gameMutex_);
    gameDetached_ = true;
    // What the game loop never ran lets its connections go while their network loops exist.
    gameQueue_.clear();
}

void GameTcpServer::toGame(std::vector<NetworkLoop::GameEvent> events) {
    // One hand-over per pass of a network loop, whatever number of connections it read. The
    // hand-overs that arrive before the game loop gets to them are run as one batch: the two
    // players of a duel are often on different network loops, and in one batch the replies to
    // both of their answers leave each connection in one write.
    std::lock_guard lock(gameMutex_);
    // Tested under the lock that also covers the post, so no run can be posted once
    // detachFromGame() has returned.
    if (gameDetached_) return;
    // Only a hand-over that finds the queue empty posts a run: three arriving before the game loop
    // gets there make one post and three entries. The run empties the queue, so the next arrival
    // posts again.
    const bool post = gameQueue_.empty();
    gameQueue_.push_back(std::move(events));
    if (post) asio::post(gameLoop_, [this] { runGameEvents(); });
}

void GameTcpServer::runGameEvents() {
    std::vector<std::vector<NetworkLoop::GameEvent>> handOvers;
    {
        std::lock_guard lock(gameMutex_);
        // Swapping keeps the lock short: network loops can queue more while the service works
        // through this batch.
        handOvers.swap(gameQueue_);
    }
    ReplyBatch replies;
    for (const std::vector<NetworkLoop::GameEvent>& events : handOvers) {
        for (const NetworkLoop::GameEvent& event : events) {
            // Events keep their order, so requests read before a close reach the service ahead of
            // onClose.
            if (event.closed) {
                service_.onClose(event.from);
                continue;
            }
            for (const std::string& text : event.texts) service_.onRequest(event.from, text);
        }
    }
}

bool GameTcpServer::admit(const std::string& address, Connection::Clock::time_point now) {
    const char* refusal = nullptr;
    {
        std::lock_guard lock(mutex_);
        size_t& fromAddress = perAddress_[address];
        // A total limit of 0 refuses everyone, while a per-address limit of 0 means no cap. With a
        // cap of 3, the fourth connection from an address is refused.
        if (connections_.load() >= maxConnections_) {
            refusal = "connection limit reached";
        } else if (maxPerAddress_ > 0 && fromAddress >= maxPerAddress_) {
            refusal = "per-address connection limit reached";
        } else {
            ++fromAddress;
            ++connections_;
            return true;
        }
        // The lookup above inserts a zero count for a new address; left there, refused addresses
        // would pile up in the map.
        if (fromAddress == 0) perAddress_.erase(address);
    }
    long held = 0;
    if (refusalLog_.allow(now, held))
        engine::log("game server: %s; refusing a connection from %s (%ld more refused since the last such line)",
                    refusal, address.c_str(), held);
    return false;
}

void GameTcpServer::closed(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    // Counts go down only if the connection was still in the set, so a repeated call cannot
    // subtract twice. peerAddress() must give the same text that admit() counted.
    if (open_.erase(connection)) {
        --connections_;
        auto it = perAddress_.find(connection->peerAddress());
        if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
    }
    drained_.notify_all();
}

void GameTcpServer::accept() {
    NetworkLoop& loop = *loops_[nextLoop_++ % loops_.size()];
    acceptor_->async_accept(loop.context(), [this, &loop](const asio::error_code& error, asio::ip::tcp::socket socket) {
        // The one way the accept chain ends; every other path arms exactly one further accept, at
        // once or after the pause.
        if (error == asio::error::operation_aborted || !acceptor_->is_open()) return;
        const Connection::Clock::time_point now = Connection::Clock::now();
        if (error) {
            bool pause = outOfResources(error);
            long held = 0;
            if (acceptErrorLog_.allow(now, held))
                engine::log("game server: accept failed: %s%s (%ld more failures since the last such line)",
                            error.message().c_str(), pause ? "; accepting again in 100 ms" : "", held);
            if (pause) return acceptLater();
            return accept();
        }
        asio::error_code peerError;
        asio::ip::tcp::endpoint peer = socket.remote_endpoint(peerError);
        // The peer may already be gone, in which case admit() is not reached and nothing is
        // counted.
        if (peerError || !admit(peer.address().to_string(), now)) {
            asio::error_code ignored;
            socket.close(ignored);
            return accept();
        }
        auto connection = std::make_shared<Connection>(std::move(socket), loop, limits_);
        {
            std::lock_guard lock(mutex_);
            // Inserted before start(), so that closed() finds the connection however soon it ends.
            // Posting onOpen before start() likewise puts it ahead of the connection's first
            // request.
            open_.insert(connection);
        }
        {
            std::lock_guard lock(gameMutex_);
            if (!gameDetached_) asio::post(gameLoop_, [this, connection] { service_.onOpen(connection); });
        }
        connection->start();
        accept();
    });
}

void GameTcpServer::acceptLater() {
    acceptPause_->expires_after(ACCEPT_PAUSE);
    acceptPause_->async_wait([this](const asio::error_code& error) {
        // Cancelling does not recall a handler that is already queued with success, so the
        // acceptor is checked as well.
        if (!error && acceptor_->is_open()) accept();
    });
}

void GameTcpServer::stopAccepting() {
    if (!acceptor_ || loops_.empty()) return;
    std::promise<void> done;
    // The acceptor is touched on its own loop only, so the close is posted there and waited for.
    // Calling this from loop 0's thread would wait for itself.
    asio::post(loops_[0]->context(), [this, &done] {
        asio::error_code ignored;
        acceptor_->close(ignored);
        acceptPause_->cancel();
        done.set_value();
    });
    done.get_future().wait();
}

void GameTcpServer::closeAll(std::chrono::milliseconds timeout) {
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy, because closed() needs mutex_ while connections are being closed. Call
        // stopAccepting() first, or a connection accepted after the copy is not asked to close.
        all.assign(open_.begin(), open_.end());
    }
    for (auto& connection : all) connection->close();
    std::unique_lock lock(mutex_);
    if (!drained_.wait_for(lock, timeout, [this] { return open_.empty(); })) {
        all.assign(open_.begin(), open_.end());
        lock.unlock();
        for (auto& connection : all) connection->abort();
        lock.lock();
        // This second wait has the full timeout again, so 2 s can hold the caller for about 4.
        drained_.wait_for(lock, timeout, [this] { return open_.empty(); });
    }
}

void GameTcpServer::stop() {
    if (loops_.empty()) return;
    stopAccepting();
    // The threads are joined first, so no handler still uses what is released below. The set,
    // timer and acceptor then go before loops_, whose contexts they depend on. A second call finds
    // loops_ empty and returns.
    for (auto& loop : loops_) loop->stop();
    {
        std::lock_guard lock(mutex_);
        open_.clear();
    }
    acceptPause_.reset();
    acceptor_.reset();
    loops_.clear();
}

}  // namespace server
