#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>

#include "msocket/FrameFormat.h"
#include "msocket/FrameReader.h"
#include "server/net/Connection.h"
#include "server/net/NetworkLoop.h"

using server::Connection;

namespace {

const std::string PING_REPLY = "1\x01" "1\x04" "1";

std::string question(int n) { return "60\x01" "1\x04" + std::to_string(n) + "\x01" "Question?"; }

// The texts the client takes up from a run of server frames, by its own reader's rules, with a
// check of every frame's size against what the client can read.
std::vector<std::string> clientRead(const std::vector<std::string>& frames) {
    static const std::map<int, msocket::IResponse*> noHandlers;
    std::vector<std::string> read;
    msocket::FrameReader reader(noHandlers, [](msocket::IResponse*) {});
    reader.setTextObserver([&read](const std::string& text) { read.push_back(text); });
    for (const std::string& frame : frames) {
        EXPECT_LE(frame.size(), msocket::MAX_SERVER_FRAME_SIZE);
        EXPECT_GE(frame.size(), Connection::MIN_FRAME_SIZE);
        reader.feed(frame.data(), frame.size());
    }
    EXPECT_EQ(reader.buffered(), 0u);
    return read;
}

}  // namespace

TEST(ConnectionFrames, AShortReplyIsPaddedToThirtyBytes) {
    for (const char* text : {"1", "", "1\x01" "1\x04" "1"}) {
        std::vector<std::string> frames = Connection::framesFor({text});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(clientRead(frames), std::vector<std::string>{text});
    }
}

TEST(ConnectionFrames, ManyRepliesAreSplitIntoFramesTheClientCanRead) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i) texts.push_back("300005\x01" "1\x04" + std::to_string(i) + "\x01" + std::string(700, 'x'));
    std::vector<std::string> frames = Connection::framesFor(texts);
    EXPECT_GT(frames.size(), 4u);
    EXPECT_EQ(clientRead(frames), texts);  // every text once, in order
}

// The client stops reading a frame at a ping reply, so a ping reply must end its frame.
TEST(ConnectionFrames, NothingAfterAPingReplyIsLostToTheClient) {
    const struct {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"ping reply first", {PING_REPLY, question(1), question(2)}},
        {"ping reply between", {question(1), PING_REPLY, question(2)}},
        {"two ping replies in a row", {PING_REPLY, PING_REPLY, question(1)}},
        {"ping reply last", {question(1), question(2), PING_REPLY}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> frames = Connection::framesFor(c.texts);
        EXPECT_EQ(clientRead(frames), c.texts) << c.name;
        // Frames that end at a ping reply hold nothing more than they must.
        EXPECT_LE(frames.size(), c.texts.size()) << c.name;
    }
}

namespace {

// Runs `count` passes of the loop: each waits until everything posted before it has run.
void runPasses(server::NetworkLoop& loop, int count) {
    for (int i = 0; i < count; ++i) {
        std::promise<void> ran;
        asio::post(loop.context(), [&ran] { ran.set_value(); });
        ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
}

// The server frames received on `fd` until `texts` texts have come (5 s at most), each frame as
// the texts it carries.
std::vector<std::vector<std::string>> receiveFrames(int fd, size_t texts) {
    std::vector<std::vector<std::string>> frames;
    std::string bytes;
    size_t seen = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen < texts && std::chrono::steady_clock::now() < end) {
        char buffer[4096];
        timeval wait{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got == 0) break;
        if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
        while (bytes.size() >= msocket::SERVER_FRAME_HEADER_SIZE) {
            size_t length = static_cast<unsigned char>(bytes[msocket::SERVER_FRAME_LENGTH_OFFSET]) << 8 |
                            static_cast<unsigned char>(bytes[msocket::SERVER_FRAME_LENGTH_OFFSET + 1]);
            size_t size = msocket::SERVER_FRAME_HEADER_SIZE + length;
            if (bytes.size() < size) break;
            frames.push_back(clientRead({bytes.substr(0, size)}));
            seen += frames.back().size();
            bytes.erase(0, size);
        }
    }
    return frames;
}

}  // namespace

// The game loop answers a batch of requests with several sends to one connection; the network
// loop may run in between. Within a reply batch they still leave in one frame (one write); sent
// outside one, each send hands the connection over at once.
TEST(ConnectionFrames, RepliesOfOneGameBatchLeaveInOneFrame) {
    server::NetworkLoop loop([](std::vector<server::NetworkLoop::GameEvent>) {},
                             [](const std::shared_ptr<Connection>&) {}, std::chrono::milliseconds(0));
    loop.start();
    asio::ip::tcp::acceptor acceptor(loop.context(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    asio::io_context clientContext;
    asio::ip::tcp::socket client(clientContext);
    client.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket accepted(loop.context());
    acceptor.accept(accepted);
    server::ConnectionLimits limits;
    auto connection = std::make_shared<Connection>(std::move(accepted), loop, limits);
    connection->start();
    runPasses(loop, 1);

    for (bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "in a reply batch" : "outside a batch");
        {
            std::optional<server::ReplyBatch> batch;
            if (batched) batch.emplace();
            connection->send(question(1));
            runPasses(loop, 3);  // the loop takes what was handed over, and writes at the end of its pass
            connection->send(question(2));
        }
        std::vector<std::vector<std::string>> frames = receiveFrames(client.native_handle(), 2);
        std::vector<std::vector<std::string>> expected;
        if (batched)
            expected = {{question(1), question(2)}};
        else
            expected = {{question(1)}, {question(2)}};
        EXPECT_EQ(frames, expected);
    }
    connection->abort();
    runPasses(loop, 2);
    loop.stop();
}
