/*
 * Runs a small threaded server on loopback and records logs, events and screen calls, so that
 * tests can wait for what a client does instead of guessing at delays. In TestServer one thread
 * accepts and each connection gets a reading thread, which splits frames, stores their texts and
 * sends back what the reply function returns. The server's state sits behind one mutex, and
 * changes to it are announced on one condition variable that both the readers and the waiting
 * tests use. The recorders follow the same pattern, except RecordingScreens, which is only polled.
 * pumpUntil drives the engine's main loop for work that is posted there.
 */
#include "ControllerTestSupport.h"

#include <sys/socket.h>

#include <algorithm>

#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"
#include "msocket/IResponse.h"
#include "network/SocketException.h"
#include "network/TCPServerSocket.h"
#include "network/TCPSocket.h"

namespace controllertest {

// For example "62|57,3" becomes 62, 0x04, 57, 0x01, 3. A text that needs a real '|' or ',' can't
// be spelled this way.
std::string wire(std::string text) {
    for (char& c : text) {
        if (c == '|') {
            c = '\x04';
        } else if (c == ',') {
            c = '\x01';
        }
    }
    return text;
}

// ---- TestServer ---------------------------------------------------------------------------------

TestServer::TestServer(unsigned short port, int receiveBuffer, bool startPaused)
    : listener_(std::make_unique<TCPServerSocket>("127.0.0.1", port, 16)),
      receiveBuffer_(receiveBuffer),
      paused_(startPaused) {
    // With port 0 the system picks the port, so the real number has to be read back from the bound
    // socket.
    port_ = listener_->getLocalPort();
    if (receiveBuffer_ > 0) {
        // Accepted sockets inherit the listener's buffer size.
        ::setsockopt(listener_->getDescriptor(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    }
    // Started last, since the new thread uses the listener and the members set above.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

TestServer::~TestServer() {
    stop();
}

// Ends the threads and joins them. The flag makes a later call, such as the destructor's after an
// explicit stop, return at once, so no thread is joined twice.
void TestServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) {
            return;
        }
        stopped_ = true;
        paused_ = false;
        for (auto& socket : sockets_) {
            // An entry is null once its connection has been reset.
            if (socket) {
                socket->shutdown();
            }
        }
    }
    // Wakes readers held by a pause. The mutex is already released here, because the threads need
    // it on their way out and the joins below would otherwise hang.
    changed_.notify_all();
    // Wakes the accept call.
    ::shutdown(listener_->getDescriptor(), SHUT_RDWR);
    // The accept thread goes first: it alone adds to readThreads_, so once it has ended the loop
    // below can walk the vector without the lock.
    acceptThread_.join();
    for (auto& thread : readThreads_) {
        thread.join();
    }
}

void TestServer::acceptLoop() {
    for (;;) {
        std::shared_ptr<TCPSocket> socket;
        try {
            socket.reset(listener_->accept());
        } catch (const SocketException&) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // A connection accepted after stop() went through sockets_ would be missed by it, and its
        // reader would never be woken, so it is shut down here instead.
        if (stopped_) {
            socket->shutdown();
            return;
        }
        // The index doubles as the connection number in Frame and as the target of
        // resetConnection_. It stays valid because entries are cleared but never erased.
        const int connection = static_cast<int>(sockets_.size());
        sockets_.push_back(socket);
        readThreads_.emplace_back([this, connection, socket] { readLoop(connection, socket); });
        changed_.notify_all();
    }
}

void TestServer::readLoop(int connection, std::shared_ptr<TCPSocket> socket) {
    msocket::FrameSplitter splitter(msocket::CLIENT_FRAME_LAYOUT, msocket::MAX_FRAME_PAYLOAD);
    std::vector<char> buffer(65536);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The pause is looked at only here, between reads. A reader already blocked in recv
            // still takes the next chunk after pauseReading(true), which is why a test that needs
            // nothing read at all starts the server paused.
            changed_.wait(lock, [&] { return !paused_ || stopped_ || resetConnection_ == connection; });
            if (resetConnection_ == connection) {
                // Closing with unread data and a zero linger time sends a reset.
                const linger reset{1, 0};
                ::setsockopt(socket->getDescriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                // Clearing the slot turns sendBytes and closeConnection into no-ops for this
                // connection, while connections() still counts it.
                sockets_[connection].reset();
                socket.reset();
                // Tells the waiting resetConnection() that its request has been taken.
                resetConnection_ = -1;
                changed_.notify_all();
                return;
            }
        }
        int received = 0;
        try {
            // Done without the lock, since it can block for as long as the client is silent.
            received = socket->recv(buffer.data(), static_cast<int>(buffer.size()));
        } catch (const SocketException&) {
            return;
        }
        if (received <= 0) {
            return;
        }
        splitter.append(buffer.data(), static_cast<size_t>(received));
        // One read may hold several frames or only part of one. The splitter keeps an unfinished
        // frame until later bytes complete it.
        while (splitter.next() == msocket::FrameSplitter::Result::Frame) {
            const auto payload = splitter.payload();
            auto texts = msocket::parseEnvelope(payload.data(), payload.size());
            if (!texts) {
                continue;
            }
            std::vector<std::string> answers;
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // frames_ keeps which texts travelled together and on which connection, while
                // texts_ is the flat list that waitForTexts counts. Both are filled before any
                // answer goes out, so a test can see a text before its reply has been sent.
                frames_.push_back(Frame{connection, *texts});
                texts_.insert(texts_.end(), texts->begin(), texts->end());
                // Copied so that it can run without the lock. A reply function may then call
                // texts() or other locking methods, which would deadlock on this non-recursive
                // mutex.
                reply = reply_;
            }
            changed_.notify_all();
            if (reply) {
                for (const auto& text : *texts) {
                    auto more = reply(text);
                    answers.insert(answers.end(), more.begin(), more.end());
                }
            }
            if (!answers.empty()) {
                // The answers to all texts of one client frame are gathered first and packed
                // together, so they may leave as fewer frames than there were texts.
                for (const auto& frame : msocket::packServerFrames(answers)) {
                    try {
                        socket->send(frame.data(), static_cast<int>(frame.size()));
                    } catch (const SocketException&) {
                        return;
                    }
                }
            }
        }
    }
}

// Counts every text since the server started, over all connections, and is met by more than count
// as well. Returns false if the time runs out first.
bool TestServer::waitForTexts(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return texts_.size() >= count; });
}

bool TestServer::waitForConnections(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(sockets_.size()) >= count; });
}

std::vector<std::string> TestServer::texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::vector<TestServer::Frame> TestServer::frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

int TestServer::connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(sockets_.size());
}

void TestServer::sendTexts(const std::vector<std::string>& texts) {
    sendBytes(msocket::encodeServerFrame(msocket::writeServerEnvelope(texts)));
}

// Does nothing if no client has connected yet or the newest connection was reset, so a test should
// call waitForConnections first. The shared pointer is copied under the lock and used outside it,
// because a send can block while the client isn't reading.
void TestServer::sendBytes(const std::string& bytes) {
    std::shared_ptr<TCPSocket> socket;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sockets_.empty() || !sockets_.back()) {
            return;
        }
        socket = sockets_.back();
    }
    socket->send(bytes.data(), static_cast<int>(bytes.size()));
}

void TestServer::closeConnection() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sockets_.empty() && sockets_.back()) {
        sockets_.back()->shutdown();
    }
}

// Takes effect from the next frame recorded; a frame already being answered keeps the copy its
// reader took.
void TestServer::setReply(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(reply);
}

// The reader of that connection does the work and sets the index back to -1, which ends the wait.
// With no connection yet the index is -1 from the start, so the call returns at once.
void TestServer::resetConnection() {
    std::unique_lock<std::mutex> lock(mutex_);
    resetConnection_ = static_cast<int>(sockets_.size()) - 1;
    changed_.notify_all();
    changed_.wait(lock, [this] { return resetConnection_ == -1; });
}

void TestServer::pauseReading(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    changed_.notify_all();
}

unsigned short unusedPort() {
    TCPServerSocket probe("127.0.0.1", 0);
    return probe.getLocalPort();
}

// ---- LogLines -----------------------------------------------------------------------------------

LogLines::LogLines() {
    engine::setLogToStderr(false);
    engine::setLogSink([this](const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        }
        changed_.notify_all();
    });
}

LogLines::~LogLines() {
    // The sink captures this, so it must be removed before the members it writes to are destroyed.
    engine::setLogSink({});
    engine::setLogToStderr(true);
}

std::vector<std::string> LogLines::lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

int LogLines::count(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

int LogLines::countPrefix(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

bool LogLines::waitFor(const std::string& line, int times, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::count(lines_.begin(), lines_.end(), line) >= times;
    });
}

// ---- EventLog -----------------------------------------------------------------------------------

EventLog::EventLog() {
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    networkListener_ = dispatcher->addCustomEventListener(global::EVENT_NETWORK, [this](engine::EventCustom* event) {
        const auto* text = static_cast<const char*>(event->getUserData());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stored as a string of its own, so the event's text need not outlive the event. A
            // null payload is recorded as empty text.
            network_.push_back(text ? text : "");
        }
        changed_.notify_all();
    });
    responseListener_ = dispatcher->addCustomEventListener(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
        auto* response = static_cast<msocket::IResponse*>(event->getUserData());
        std::function<void(void*)> callback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            callback = onResponse_;
        }
        // Runs without the lock, so it may call this recorder's own methods. It runs before the
        // response is recorded, so once waitForResponses sees the response its callback has
        // finished. The callback must leave the object alive, as msgId is read afterwards.
        if (callback) {
            callback(response);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            responses_.push_back(response->msgId);
            responseThreads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
    });
}

EventLog::~EventLog() {
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    // Both listeners capture this and must be gone before the members are.
    dispatcher->removeEventListener(static_cast<engine::EventListener*>(networkListener_));
    dispatcher->removeEventListener(static_cast<engine::EventListener*>(responseListener_));
}

void EventLog::setOnResponse(std::function<void(void*)> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    onResponse_ = std::move(callback);
}

std::vector<std::string> EventLog::network() {
    std::lock_guard<std::mutex> lock(mutex_);
    return network_;
}

std::vector<int> EventLog::responses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return responses_;
}

int EventLog::countNetwork(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(network_.begin(), network_.end(), text));
}

bool EventLog::waitForNetwork(const std::string& text, int times, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::count(network_.begin(), network_.end(), text) >= times;
    });
}

bool EventLog::waitForResponses(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return responses_.size() >= count; });
}

// Also true when nothing has arrived, so wait for responses before relying on it.
bool EventLog::allResponsesOffThread(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::none_of(responseThreads_.begin(), responseThreads_.end(),
                        [&](std::thread::id id) { return id == thread; });
}

// ---- RecordingScreens ---------------------------------------------------------------------------

void RecordingScreens::record(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    threads_.push_back(std::this_thread::get_id());
}

std::vector<std::string> RecordingScreens::calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

int RecordingScreens::count(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

// True for an empty record too, so check that calls were made as well.
bool RecordingScreens::allOnThread(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::all_of(threads_.begin(), threads_.end(), [&](std::thread::id id) { return id == thread; });
}

// ---- main loop ----------------------------------------------------------------------------------

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so one that is already true runs no frame, and
    // one met by the last frame still counts even if the time has just passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        engine::Director::shared().mainLoop(1.0f / 60);
        // One frame's pace; the posted work is what the loop waits for.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace controllertest
