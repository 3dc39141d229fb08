#include "msocket/ReceivingThread.h"

#include "engine/base/Log.h"
#include "msocket/FrameReader.h"
#include "msocket/SocketController.h"
#include "network/SocketException.h"
#include "network/TCPSocket.h"

namespace msocket {

ReceivingThread::ReceivingThread(SocketController* owner) : StreamThread(owner) {}

void ReceivingThread::loop() {
    SocketController& c = *controller;
    FrameReader reader(c.handlerMap, [&c](IResponse* response) { c.deliver(response); });
    std::shared_ptr<TCPSocket> socket;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        socket = c.socketImpl;
        if (!socket) {
            running = false;
            return;
        }
    }
    while (running) {
        int received = 0;
        std::string error;
        bool failed = false;
        try {
            received = socket->recv(buffer.data(), static_cast<int>(buffer.size()));
        } catch (const SocketException& exception) {
            failed = true;
            error = exception.what();
        }
        if (!failed && received > 0) {
            reader.feed(buffer.data(), static_cast<size_t>(received));
            continue;
        }
        if (!failed && received < 0) {
            engine::log("Problem in receiving data");
            c.close();
            continue;
        }

        std::unique_lock<std::mutex> lock(c.mutex);
        if (!running) {
            break;  // closed by the controller: not a failure
        }
        if (c.socketImpl && c.socketImpl != socket) {
            // A new connection replaced the one this read was on: go on with it.
            socket = c.socketImpl;
            lock.unlock();
            reader.reset();
            continue;
        }
        if (c.state == SocketController::STATE_CONNECTED) {
            c.state = SocketController::STATE_FAILED;
        }
        running = false;
        if (failed) {
            engine::log("Exception in Receiving Data with reason: %s", error.c_str());
        } else {
            engine::log("Server closed the connection");
        }
        break;
    }
    // Dropping the last use of a replaced or closed socket frees it, now that no read is on it.
    socket.reset();
}

}  // namespace msocket
