// One network event-loop thread and what it owns: its io_context, the connections pinned to
// it, a sweep that closes the ones past a deadline, and the batching of one pass of the loop:
// every read of the pass reaches the game loop in one hand-over, and every connection that has
// something to send gets one write at the end of the pass, however many events fed it.
#pragma once

// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/net/LogThrottle.h"

namespace server {

class Connection;

class NetworkLoop {
public:
    // Work for the game loop, in the order it happened on this loop: a connection's request
    // texts, or its close.
    struct GameEvent {
        std::shared_ptr<Connection> from;
        std::vector<std::string> texts;
        bool closed = false;
    };
    // Called on this loop's thread with the events of one pass; posts them to the game loop.
    using GameHandOver = std::function<void(std::vector<GameEvent>)>;
    // Called on this loop's thread when a connection has closed, before its close event is queued.
    using ClosedHandler = std::function<void(const std::shared_ptr<Connection>&)>;

    NetworkLoop(GameHandOver toGame, ClosedHandler closed, std::chrono::milliseconds sweepInterval);
    ~NetworkLoop();
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    asio::io_context& context() { return context_; }
    void start();
    // Stops the loop and joins its thread; what it still owns goes with the object.
    void stop();

    // On this loop's thread.
    void add(const std::shared_ptr<Connection>& connection);
    void remove(const std::shared_ptr<Connection>& connection);
    void toGame(std::shared_ptr<Connection> from, std::vector<std::string> texts);
    void wantsWrite(Connection& connection);

    // From any thread: the connection's outbox has texts (called once per empty-to-full change).
    void handOver(std::shared_ptr<Connection> connection);

private:
    void scheduleEndOfPass();
    void endOfPass();
    void takeHandedOver();
    void scheduleSweep();
    void sweep();

    asio::io_context context_{1};
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    GameHandOver toGameHandler_;
    ClosedHandler closedHandler_;
    std::chrono::milliseconds sweepInterval_;
    asio::steady_timer sweepTimer_;
    std::thread thread_;
    LogThrottle closeLog_;

    // This loop's thread only.
    bool endOfPassPosted_ = false;
    std::vector<GameEvent> gameEvents_;
    std::vector<std::shared_ptr<Connection>> dirty_;

    std::mutex handOverMutex_;
    std::vector<std::shared_ptr<Connection>> handedOver_;
    bool handOverPosted_ = false;

    // Last member: its connections go before the io_context their sockets belong to.
    std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace server
