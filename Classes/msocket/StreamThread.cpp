#include "msocket/StreamThread.h"

namespace msocket {

StreamThread::StreamThread(SocketController* owner) : controller(owner) {}

StreamThread::~StreamThread() {
    running = false;
    join();
}

void StreamThread::open() {
    if (running) {
        return;
    }
    // The previous loop has ended on its own (a failed read or write) or been closed: it needs
    // nothing more from the controller, so joining it here cannot wait for the held mutex.
    join();
    std::lock_guard<std::mutex> guard(threadMutex);
    running = true;
    thread = std::thread([this] { loop(); });
}

void StreamThread::close() {
    running = false;
}

void StreamThread::join() {
    std::lock_guard<std::mutex> guard(threadMutex);
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    }
}

}  // namespace msocket
