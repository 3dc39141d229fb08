/*
 * Runs one io_context on one thread and gathers the work of its connections into passes. Handlers
 * only record what they produced, in gameEvents_ and dirty_, and the first to do so posts
 * endOfPass(), which sends the events to the game in one batch and then flushes each waiting
 * connection once. Other threads come in through handOver(), whose list has its own mutex; the
 * remaining lists belong to the loop's thread and have no lock. A timer closes connections that
 * are past a deadline.
 */
#include "server/net/NetworkLoop.h"

#include <pthread.h>

#include "engine/base/Log.h"
#include "server/net/Connection.h"

namespace server {

// The work guard keeps run() from returning while the loop has no connection and no timer.
NetworkLoop::NetworkLoop(GameHandOver toGame, ClosedHandler closed, std::chrono::milliseconds sweepInterval)
    : work_(asio::make_work_guard(context_)),
      toGameHandler_(std::move(toGame)),
      closedHandler_(std::move(closed)),
      sweepInterval_(sweepInterval),
      sweepTimer_(context_) {}

NetworkLoop::~NetworkLoop() { stop(); }

void NetworkLoop::start() {
    // Armed before the thread exists, so the timer is not touched from two threads.
    if (sweepInterval_.count() > 0) scheduleSweep();
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qv-net");
        context_.run();
    });
}

// Handlers still queued are not run after this, so connections that should close in order must
// have done so before. It must not be called from the loop's own thread, which cannot join itself.
void NetworkLoop::stop() {
    if (!thread_.joinable()) return;
    work_.reset();
    context_.stop();
    thread_.join();
}

void NetworkLoop::add(const std::shared_ptr<Connection>& connection) {
    connection->loopIndex = connections_.size();
    connections_.push_back(connection);
}

void NetworkLoop::remove(const std::shared_ptr<Connection>& connection) {
    size_t index = connection->loopIndex;
    // The last connection takes the freed place, so removal costs the same however long the list
    // is: removing index 1 of five moves index 4 to 1. Its loopIndex must change with it, or its
    // own removal would miss it.
    if (index < connections_.size() && connections_[index] == connection) {
        if (index + 1 != connections_.size()) {
            connections_[index] = std::move(connections_.back());
            connections_[index]->loopIndex = index;
        }
        connections_.pop_back();
    }
    closedHandler_(connection);
    // Queued behind any texts of the same connection, so the game handles those first.
    gameEvents_.push_back({connection, {}, true});
    scheduleEndOfPass();
}

void NetworkLoop::toGame(std::shared_ptr<Connection> from, std::vector<std::string> texts) {
    // Only the latest event is extended. Reads from A, B and A again stay three events, which
    // keeps the order between connections.
    if (!gameEvents_.empty() && gameEvents_.back().from == from && !gameEvents_.back().closed) {
        std::vector<std::string>& queued = gameEvents_.back().texts;
        for (std::string& text : texts) queued.push_back(std::move(text));
    } else {
        gameEvents_.push_back({std::move(from), std::move(texts), false});
    }
    scheduleEndOfPass();
}

void NetworkLoop::wantsWrite(Connection& connection) {
    // The flag keeps a connection on the list once per pass, however many replies it has waiting.
    if (connection.dirty) return;
    connection.dirty = true;
    dirty_.push_back(connection.shared_from_this());
    scheduleEndOfPass();
}

void NetworkLoop::handOver(std::shared_ptr<Connection> connection) {
    bool post = false;
    {
        std::lock_guard lock(handOverMutex_);
        handedOver_.push_back(std::move(connection));
        // The flag and the list change under one lock here and in takeHandedOver(). A connection
        // is therefore either in the batch being taken or causes a new post, and none is left
        // waiting without a wake.
        post = !handOverPosted_;
        handOverPosted_ = true;
    }
    // One wake of this loop for everything handed over until it runs.
    if (post) asio::post(context_, [this] { takeHandedOver(); });
}

void NetworkLoop::takeHandedOver() {
    std::vector<std::shared_ptr<Connection>> taken;
    {
        std::lock_guard lock(handOverMutex_);
        taken.swap(handedOver_);
        handOverPosted_ = false;
    }
    for (const std::shared_ptr<Connection>& connection : taken) {
        connection->takeOutbox();
        wantsWrite(*connection);
    }
}

void NetworkLoop::scheduleEndOfPass() {
    if (endOfPassPosted_) return;
    endOfPassPosted_ = true;
    // Posted from this loop's own thread, it runs after the completions already queued in this
    // pass, so everything they produced goes out together.
    asio::post(context_, [this] { endOfPass(); });
}

void NetworkLoop::endOfPass() {
    // Cleared first, because flushPending() can fail a connection, which queues a close event and
    // needs another pass. Swapping the lists out lets such additions wait for that pass.
    endOfPassPosted_ = false;
    if (!gameEvents_.empty()) {
        std::vector<GameEvent> events;
        events.swap(gameEvents_);
        toGameHandler_(std::move(events));
    }
    std::vector<std::shared_ptr<Connection>> writers;
    writers.swap(dirty_);
    for (const std::shared_ptr<Connection>& connection : writers) {
        connection->dirty = false;
        connection->flushPending();
    }
}

void NetworkLoop::scheduleSweep() {
    sweepTimer_.expires_after(sweepInterval_);
    sweepTimer_.async_wait([this](const asio::error_code& error) {
        if (!error) sweep();
    });
}

void NetworkLoop::sweep() {
    const Connection::Clock::time_point now = Connection::Clock::now();
    // Collected first and closed afterwards, because fail() calls remove(), which reorders
    // connections_ and would upset the loop over it.
    std::vector<std::pair<std::shared_ptr<Connection>, const char*>> due;
    for (const std::shared_ptr<Connection>& connection : connections_)
        if (const char* reason = connection->overdue(now)) due.emplace_back(connection, reason);
    for (auto& [connection, reason] : due) {
        long held = 0;
        if (closeLog_.allow(now, held))
            engine::log("connection %s closed: %s (%ld more closed past a deadline since the last such line)",
                        connection->peerAddress().c_str(), reason, held);
        connection->fail(reason, false);
    }
    // Armed again only when the sweep is done, so two sweeps never overlap.
    scheduleSweep();
}

}  // namespace server
