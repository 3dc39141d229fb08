#include "server/net/GameTcpServer.h"

#include <pthread.h>

#include <future>

#include "engine/base/Log.h"
#include "server/game/GameService.h"

namespace server {

GameTcpServer::GameTcpServer(asio::io_context& gameLoop, GameService& service, ConnectionLimits limits,
                             int maxConnections)
    : gameLoop_(gameLoop), service_(service), limits_(limits), maxConnections_(maxConnections) {}

GameTcpServer::~GameTcpServer() { stop(); }

int GameTcpServer::start(const std::string& address, int port, int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) {
        loops_.push_back(std::make_unique<asio::io_context>(1));
        work_.push_back(asio::make_work_guard(*loops_.back()));
    }
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
    acceptor_ = std::make_unique<asio::ip::tcp::acceptor>(*loops_[0]);
    acceptor_->open(endpoint.protocol());
    acceptor_->set_option(asio::socket_base::reuse_address(true));
    acceptor_->bind(endpoint);
    acceptor_->listen(asio::socket_base::max_listen_connections);
    int bound = acceptor_->local_endpoint().port();
    accept();
    for (auto& loop : loops_)
        threads_.emplace_back([context = loop.get()] {
            pthread_setname_np(pthread_self(), "qv-net");
            context->run();
        });
    return bound;
}

void GameTcpServer::accept() {
    asio::io_context& loop = *loops_[nextLoop_++ % loops_.size()];
    acceptor_->async_accept(loop, [this](const asio::error_code& error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor_->is_open()) return;
        if (error) {
            // Out of descriptors and the like: keep listening, the next accept may succeed.
            engine::log("game server: accept failed: %s", error.message().c_str());
            accept();
            return;
        }
        if (connections_.load() >= static_cast<size_t>(maxConnections_)) {
            engine::log("game server: connection limit %d reached; refusing a connection", maxConnections_);
            asio::error_code ignored;
            socket.close(ignored);
            accept();
            return;
        }
        auto connection = std::make_shared<Connection>(
            std::move(socket), limits_,
            [this](const std::shared_ptr<Connection>& from, std::vector<std::string> texts) {
                asio::post(gameLoop_, [this, from, texts = std::move(texts)] {
                    for (const std::string& text : texts) service_.onRequest(from, text);
                });
            },
            [this](const std::shared_ptr<Connection>& closed) {
                asio::post(gameLoop_, [this, closed] { service_.onClose(closed); });
                std::lock_guard lock(mutex_);
                if (open_.erase(closed)) --connections_;
                drained_.notify_all();
            });
        {
            std::lock_guard lock(mutex_);
            open_.insert(connection);
            ++connections_;
        }
        asio::post(gameLoop_, [this, connection] { service_.onOpen(connection); });
        connection->start();
        accept();
    });
}

void GameTcpServer::stopAccepting() {
    if (!acceptor_ || loops_.empty()) return;
    std::promise<void> done;
    asio::post(*loops_[0], [this, &done] {
        asio::error_code ignored;
        acceptor_->close(ignored);
        done.set_value();
    });
    done.get_future().wait();
}

void GameTcpServer::closeAll(std::chrono::milliseconds timeout) {
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex_);
        all.assign(open_.begin(), open_.end());
    }
    for (auto& connection : all) connection->close();
    std::unique_lock lock(mutex_);
    if (!drained_.wait_for(lock, timeout, [this] { return open_.empty(); })) {
        all.assign(open_.begin(), open_.end());
        lock.unlock();
        for (auto& connection : all) connection->abort();
        lock.lock();
        drained_.wait_for(lock, timeout, [this] { return open_.empty(); });
    }
}

void GameTcpServer::stop() {
    if (threads_.empty()) return;
    stopAccepting();
    work_.clear();
    for (auto& loop : loops_) loop->stop();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    std::lock_guard lock(mutex_);
    open_.clear();
    acceptor_.reset();
}

}  // namespace server
