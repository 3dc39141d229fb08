// Round trip through the socket controller on loopback (send a request, the peer answers at
// once, the "n.response" event arrives), beside a raw blocking socket round trip carrying the
// same frames. Reports requests per second and the p50/p99 latency of each.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"
#include "msocket/FrameWriter.h"
#include "msocket/MessageText.h"
#include "msocket/SocketController.h"
#include "msocket/requests/UserInfoRequest.h"
#include "network/SocketException.h"
#include "network/TCPServerSocket.h"
#include "network/TCPSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers every UserInfoRequest at once with a UserInfoResponse for the same id.
class AnsweringServer {
public:
    // Port 0 lets the system pick a free port, which port() then reports. The thread starts in the
    // constructor body, when every member that run() touches already exists.
    AnsweringServer() : listener_("127.0.0.1", 0) {
        thread_ = std::thread([this] { run(); });
    }
    // Shutting the listening descriptor down makes the blocked accept() fail, which ends run(),
    // and shutting each socket down ends the recv() its reader waits in. The accept thread is
    // joined first because run() appends to readers_, which must not grow while it is walked here.
    ~AnsweringServer() {
        ::shutdown(listener_.getDescriptor(), SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& socket : sockets_) {
                socket->shutdown();
            }
        }
        thread_.join();
        for (auto& thread : readers_) {
            thread.join();
        }
    }
    unsigned short port() { return listener_.getLocalPort(); }

private:
    void run() {
        for (;;) {
            std::shared_ptr<TCPSocket> socket;
            try {
                socket.reset(listener_.accept());
            } catch (const SocketException&) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // The socket is shared: the reader uses it for as long as it runs, and the destructor
            // needs the same object to shut it down.
            sockets_.push_back(socket);
            readers_.emplace_back([socket] { answer(*socket); });
        }
    }

    static void answer(TCPSocket& socket) {
        msocket::FrameSplitter splitter(msocket::CLIENT_FRAME_LAYOUT, msocket::MAX_FRAME_PAYLOAD);
        std::vector<char> buffer(65536);
        for (;;) {
            int received = 0;
            try {
                received = socket.recv(buffer.data(), static_cast<int>(buffer.size()));
            } catch (const SocketException&) {
                return;
            }
            if (received <= 0) {
                return;
            }
            // One recv() may bring part of a frame or several frames. The splitter outlives the
            // loop, so an unfinished frame waits there for its next bytes.
            splitter.append(buffer.data(), static_cast<size_t>(received));
            std::vector<std::string> replies;
            while (splitter.next() == msocket::FrameSplitter::Result::Frame) {
                auto texts = msocket::parseEnvelope(splitter.payload().data(), splitter.payload().size());
                if (!texts) {
                    continue;
                }
                for (const std::string& text : *texts) {
                    const size_t body = text.find(msocket::SEP_BODY);
                    if (text.rfind("300005", 0) == 0 && body != std::string::npos) {
                        // The literals are split because a hex escape swallows every hex digit
                        // after it: "\x01" followed directly by 5000 would be read as one escape.
                        // A request whose body is 42 gets 300005, 0x01, 1, 0x04, 42, 0x01, 5000,
                        // 0x01, 7.
                        replies.push_back(std::string("300005\x01" "1\x04") + text.substr(body + 1) + "\x01" "5000\x01" "7");
                    }
                }
            }
            if (replies.empty()) {
                continue;
            }
            try {
                for (const auto& frame : msocket::packServerFrames(replies)) {
                    socket.send(frame.data(), static_cast<int>(frame.size()));
                }
            } catch (const SocketException&) {
                return;
            }
        }
    }

    TCPServerSocket listener_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<TCPSocket>> sockets_;
    std::thread thread_;
    std::vector<std::thread> readers_;
};

// Sorts the caller's samples in place and picks by index: 1000 samples give p50 from index 500 and
// p99 from index 990. With one sample both indexes are 0. An empty run reports nothing, so no
// index is taken from an empty vector.
void reportLatencies(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
}

// The median time to hand a request over: send() for the controller, the framing and the
// socket write for the raw socket, so the two can be compared.
void reportSendMedian(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["send_p50_us"] = micros[micros.size() / 2];
}

void BM_ControllerRoundTrip(benchmark::State& state) {
    engine::setLogToStderr(false);
    AnsweringServer server;
    auto* controller = new msocket::SocketController();
    msocket::ServerConfig config;
    config.port = server.port();
    controller->setServerConfig(config);
    controller->initialize();

    // The round trip ends when the response event reaches its listener, on the receiving
    // thread; waking the benchmark's own thread afterwards is not part of it.
    std::mutex mutex;
    std::condition_variable arrived;
    long responses = 0;
    Clock::time_point arrivedAt;
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    auto* listener = dispatcher->addCustomEventListener(global::EVENT_RESPONSE, [&](engine::EventCustom*) {
        const auto now = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++responses;
            arrivedAt = now;
        }
        arrived.notify_one();
    });
    // How long send() itself takes, so that a direct write is seen not to wait for the reply.
    std::vector<double> sendMicros;
    sendMicros.reserve(1 << 16);
    auto roundTrip = [&](long id, Clock::time_point& end) {
        long expected;
        {
            std::lock_guard<std::mutex> lock(mutex);
            expected = responses + 1;
        }
        const auto sendStart = Clock::now();
        controller->send(msocket::UserInfoRequest::create(id));
        sendMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sendStart).count());
        std::unique_lock<std::mutex> lock(mutex);
        const bool ok = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return responses >= expected; });
        end = arrivedAt;
        return ok;
    };
    Clock::time_point end;
    if (!roundTrip(0, end)) {  // opens the connection
        state.SkipWithError("no response from the loopback server");
    }

    std::vector<double> micros;
    micros.reserve(1 << 16);
    long id = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!roundTrip(id++, end)) {
            state.SkipWithError("response timed out");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if ((id & 255) == 0) {
            // The main loop runs the posted screen work (the busy indicator's hide).
            engine::Director::shared().mainLoop(0);
        }
    }
    reportLatencies(state, micros);
    reportSendMedian(state, sendMicros);

    dispatcher->removeEventListener(listener);
    controller->shutdown();
    controller->release();
    engine::Director::shared().mainLoop(0);
}
BENCHMARK(BM_ControllerRoundTrip)->UseRealTime()->MinTime(2.0);

void BM_RawSocketRoundTrip(benchmark::State& state) {
    AnsweringServer server;
    TCPSocket socket("127.0.0.1", server.port());
    std::vector<char> buffer(msocket::RECEIVE_BUFFER_SIZE);
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::vector<double> sendMicros;
    sendMicros.reserve(1 << 16);
    long id = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string entry = "{\"v\":\"300005\x04" + std::to_string(id++) + "\"}";
        const std::string frame = msocket::encodeClientFrame("{\"r\":[" + entry + "]}");
        socket.send(frame.data(), static_cast<int>(frame.size()));
        sendMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // One blocking read per reply; the header's length says when the frame is complete.
        size_t have = 0;
        size_t need = msocket::SERVER_FRAME_HEADER_SIZE;
        while (have < need) {
            const int received = socket.recv(buffer.data() + have, static_cast<int>(buffer.size() - have));
            if (received <= 0) {
                state.SkipWithError("server closed");
                return;
            }
            have += static_cast<size_t>(received);
            if (have >= msocket::SERVER_FRAME_HEADER_SIZE) {
                const auto high = static_cast<unsigned char>(buffer[msocket::SERVER_FRAME_LENGTH_OFFSET]);
                const auto low = static_cast<unsigned char>(buffer[msocket::SERVER_FRAME_LENGTH_OFFSET + 1]);
                need = msocket::SERVER_FRAME_HEADER_SIZE + (high << 8 | low);
            }
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    reportLatencies(state, micros);
    reportSendMedian(state, sendMicros);
}
BENCHMARK(BM_RawSocketRoundTrip)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
