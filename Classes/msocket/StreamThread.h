// Base of the two connection loops (writer and reader). Each loop runs on a thread of its own
// that the controller starts with open(), asks to stop with close() and always joins with
// join(), so no loop outlives the controller.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace msocket {

class SocketController;

class StreamThread {
public:
    explicit StreamThread(SocketController* controller);
    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;
    // Joins a thread still running; the owner has stopped it before.
    virtual ~StreamThread();

    virtual void loop() = 0;

    // Starts the loop unless it is still running, in which case the running loop simply goes on
    // with the controller's new socket. A loop that has decided to end is joined first. Called
    // with the controller's mutex held.
    void open();
    // Clears running; the loop ends at its next check. Called with the controller's mutex held.
    void close();
    // Waits until the loop's thread has ended. Never called with the controller's mutex held,
    // because a loop may be waiting for it.
    void join();

    bool isRunning() const { return running.load(); }

protected:
    // Changed only with the controller's mutex held, so a loop that sees it true under the
    // mutex is sure to see the next change.
    std::atomic<bool> running{false};
    SocketController* controller;

private:
    std::mutex threadMutex;
    std::thread thread;
};

}  // namespace msocket
