// A real game-server stand-in on 127.0.0.1 and recorders for the controller's observable output
// (log lines, "n_network" events, responses, screen calls), each waited on with a condition
// variable and a generous bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "msocket/ScreenServices.h"

class TCPServerSocket;
class TCPSocket;

namespace controllertest {

using namespace std::chrono_literals;
inline constexpr auto WAIT = 10s;

// Readable spelling of message texts: '|' is 0x04 and ',' is 0x01.
std::string wire(std::string text);

// Accepts connections, reads the client's frames and answers with server frames.
class TestServer {
public:
    struct Frame {
        int connection;  // 0 for the first accepted connection
        std::vector<std::string> texts;
    };
    // Returns the texts to answer one received text with (nothing for none).
    using Reply = std::function<std::vector<std::string>(const std::string& text)>;

    // port 0 picks a free one. receiveBuffer > 0 shrinks the accepted sockets' receive buffer.
    // startPaused: reading starts paused (see pauseReading).
    explicit TestServer(unsigned short port = 0, int receiveBuffer = 0, bool startPaused = false);
    ~TestServer();

    unsigned short port() const { return port_; }

    bool waitForTexts(size_t count, std::chrono::milliseconds timeout = WAIT);
    bool waitForConnections(int count, std::chrono::milliseconds timeout = WAIT);
    std::vector<std::string> texts();
    std::vector<Frame> frames();
    int connections();

    // One server frame with the texts, to the newest connection.
    void sendTexts(const std::vector<std::string>& texts);
    // Raw bytes to the newest connection.
    void sendBytes(const std::string& bytes);
    // Closes the newest connection from the server's side.
    void closeConnection();
    void setReply(Reply reply);
    // While paused, the server reads nothing, so the client's writes back up.
    void pauseReading(bool paused);
    // Drops the newest connection with a reset while reading is paused: unread data and all,
    // so a write blocked on the client's side fails.
    void resetConnection();

    void stop();

private:
    void acceptLoop();
    void readLoop(int connection, std::shared_ptr<TCPSocket> socket);

    std::unique_ptr<TCPServerSocket> listener_;
    unsigned short port_ = 0;
    int receiveBuffer_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<TCPSocket>> sockets_;
    std::vector<Frame> frames_;
    std::vector<std::string> texts_;
    Reply reply_;
    bool paused_ = false;
    int resetConnection_ = -1;
    bool stopped_ = false;
    std::thread acceptThread_;
    std::vector<std::thread> readThreads_;
};

// A port with nothing listening on it (bound once, then released).
unsigned short unusedPort();

// Collects log lines while alive and keeps them off standard error.
class LogLines {
public:
    LogLines();
    ~LogLines();
    std::vector<std::string> lines();
    int count(const std::string& line);
    int countPrefix(const std::string& prefix);
    bool waitFor(const std::string& line, int times = 1, std::chrono::milliseconds timeout = WAIT);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Records the "n_network" payloads and the "n.response" codes, in order, with the thread each
// arrived on.
class EventLog {
public:
    EventLog();
    ~EventLog();
    std::vector<std::string> network();
    std::vector<int> responses();
    int countNetwork(const std::string& text);
    bool waitForNetwork(const std::string& text, int times = 1, std::chrono::milliseconds timeout = WAIT);
    bool waitForResponses(size_t count, std::chrono::milliseconds timeout = WAIT);
    bool allResponsesOffThread(std::thread::id thread);
    // Called on the receiving thread for every response, before the recorder looks at it.
    void setOnResponse(std::function<void(void* response)> callback);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> network_;
    std::vector<int> responses_;
    std::vector<std::thread::id> responseThreads_;
    std::function<void(void* response)> onResponse_;
    void* networkListener_ = nullptr;
    void* responseListener_ = nullptr;
};

// Screen services that record each call and the thread it ran on.
class RecordingScreens : public msocket::ScreenServices {
public:
    void showBusyIndicator(const std::string& text) override { record("busy.show:" + text); }
    void hideBusyIndicator() override { record("busy.hide"); }
    void showNoSignalOverlay() override { record("nosignal.show"); }
    void hideNoSignalOverlay() override { record("nosignal.hide"); }
    void returnToLogin() override { record("login"); }
    bool isStartScreenRunning() override { return startScreen; }
    bool isStartScreenLoggingIn() override { return false; }

    std::vector<std::string> calls();
    int count(const std::string& call);
    bool allOnThread(std::thread::id thread);

    bool startScreen = false;

private:
    void record(const std::string& call);
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
};

// Runs main-loop frames on the calling thread until the condition holds or the bound passes.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = WAIT);

}  // namespace controllertest
