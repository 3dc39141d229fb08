#include "msocket/SendingThread.h"

#include <chrono>

#include "engine/base/Log.h"
#include "msocket/FrameWriter.h"
#include "msocket/SocketController.h"
#include "msocket/requests/PingRequest.h"
#include "network/SocketException.h"
#include "network/TCPSocket.h"

namespace msocket {

SendingThread::SendingThread(SocketController* owner) : StreamThread(owner) {}

void SendingThread::loop() {
    using Clock = std::chrono::steady_clock;
    SocketController& c = *controller;
    const auto pass = std::chrono::milliseconds(c.settings.pollIntervalMillis);
    int keepAliveCounter = 0;
    auto nextPass = Clock::now() + pass;

    std::unique_lock<std::mutex> lock(c.mutex);
    while (running) {
        if (!c.sendQueue.empty() && c.state != SocketController::STATE_CONNECTED) {
            // The connection failed under these requests: they wait for the next one instead of
            // going to a dead socket.
            c.returnUnsentLocked();
        }
        if (!c.batchInFlight && c.socketImpl && (!c.sendQueue.empty() || !c.unsentFrame.empty())) {
            // One frame carries everything queued now, behind what is left of a lone request's
            // frame; the write itself runs without the mutex so that send() never waits for the
            // network.
            std::string frame;
            frame.swap(c.unsentFrame);
            frame += packBatch(c.sendQueue);
            const std::shared_ptr<TCPSocket> socket = c.socketImpl;
            c.batchInFlight = true;
            lock.unlock();
            std::string error;
            bool failed = false;
            try {
                if (!frame.empty()) {
                    socket->send(frame.data(), static_cast<int>(frame.size()));
                }
            } catch (const SocketException& exception) {
                failed = true;
                error = exception.what();
            }
            lock.lock();
            c.batchInFlight = false;
            if (failed) {
                // A write cut short by our own close or by a newer connection is no failure of
                // the current connection.
                if (socket == c.socketImpl && c.state == SocketController::STATE_CONNECTED) {
                    c.state = SocketController::STATE_FAILED;
                }
                engine::log("Sending Thread: %s", error.c_str());
                if (!c.forceClose) {
                    c.returnUnsentLocked();
                    running = false;
                    break;
                }
            }
        }

        if (c.closePendingLocked() && c.nothingToWriteLocked()) {
            engine::log("Socket force close");
            lock.unlock();
            c.close();
            lock.lock();
            keepAliveCounter = 0;
        }

        c.sendWake.wait_until(lock, nextPass, [&] {
            return !running || (!c.batchInFlight && c.socketImpl && (!c.sendQueue.empty() || !c.unsentFrame.empty())) ||
                   (c.closePendingLocked() && c.nothingToWriteLocked());
        });
        // The keep-alive counts whole passes of connected time, however often requests woke
        // the loop in between.
        const auto now = Clock::now();
        if (now >= nextPass) {
            nextPass += pass;
            if (nextPass < now) {
                nextPass = now + pass;
            }
            if (c.state == SocketController::STATE_CONNECTED && ++keepAliveCounter > c.settings.keepAliveThreshold) {
                c.sendQueue.push_back(PingRequest::create());
                keepAliveCounter = 0;
            }
        }
    }
}

}  // namespace msocket
