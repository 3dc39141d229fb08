/*
 * Sends a live server broken frames, cut-off frames, sound frames with senseless content and a
 * flood of requests, and checks that the harm stays with the sender. A second player, logged in
 * before any of it, is the yardstick: every test ends by pinging on that connection and comparing
 * the player's coins. Bad framing or a bad envelope is expected to close the connection, while a
 * bad request in a good envelope gets a failed reply. The last test captures the log to count its
 * lines.
 */
#include <algorithm>
#include <mutex>

#include "LiveServer.h"
#include "engine/base/Log.h"
#include "msocket/FrameFormat.h"
#include "msocket/requests/PingRequest.h"
#include "server/storage/SqliteStorage.h"

using namespace servertest;
using server::ProtocolClient;

namespace {

// The 13 bytes before a payload, numbers big-endian: lead byte, four-byte count, two-byte name
// length (4), "json", two-byte payload length. The count takes in all that follows it, so it is
// the payload length plus 8: 25 for 17 bytes. Passing both numbers separately lets a test make
// them disagree.
std::string clientHeader(uint32_t count, uint16_t length, char lead = 0x01) {
    std::string h;
    h += lead;
    for (int shift : {24, 16, 8, 0}) h += static_cast<char>((count >> shift) & 0xFF);
    h += std::string("\x00\x04json", 6);
    h += static_cast<char>(length >> 8);
    h += static_cast<char>(length & 0xFF);
    return h;
}

std::string frameOf(const std::string& payload) { return msocket::encodeClientFrame(payload); }

}  // namespace

class MalformedInputTest : public LiveServer {
protected:
    void SetUp() override {
        server::ServerConfig config = shortConfig("qv-bad");
        // The flood test counts on these two: its limit of 60 answers is the burst of 40 plus one
        // second's refill of 20.
        config.requestsPerSecond = 20;
        config.requestBurst = 40;
        startServer(config);
        healthy = connect();
        healthyId = login(*healthy, "healthy");
    }
    // The other player is served as before and nobody's coins moved.
    void expectServerUnharmed() {
        healthy->send("1");
        EXPECT_TRUE(healthy->waitFor(1, 5s)) << "the server stopped answering";
        EXPECT_EQ(app->storage().player(healthyId)->coin, 5000);
    }
    // Stays open for the whole test, so a fault that drops other connections shows here too.
    std::unique_ptr<ProtocolClient> healthy;
    long healthyId = 0;
};

TEST_F(MalformedInputTest, DamagedFramesCloseOnlyTheirConnection) {
    std::string body = "{\"r\":[{\"v\":\"1\"}]}";
    // Each case breaks one thing and keeps the rest consistent. The "xml!" header still says 0x19
    // = 17 + 8, so only the name is wrong; 60008 fits 60000, so only the size is. Just 1000 of
    // those 60000 bytes are sent, so the close cannot depend on the whole payload arriving.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong lead byte", clientHeader(static_cast<uint32_t>(body.size() + 8), static_cast<uint16_t>(body.size()), 0x02) + body},
        {"count disagrees with length", clientHeader(999, static_cast<uint16_t>(body.size())) + body},
        {"oversized payload", clientHeader(60008, 60000) + std::string(1000, '{')},
        {"type name not json", std::string("\x01\x00\x00\x00\x19\x00\x04xml!\x00\x11", 13) + body},
        {"garbage", std::string(64, '\xff')},
    };
    for (const Case& c : cases) {
        auto bad = connect();
        bad->sendRaw(c.bytes);
        EXPECT_TRUE(bad->waitClosed(5s)) << c.name;
        expectServerUnharmed();
    }
}

TEST_F(MalformedInputTest, TruncatedFramesAndVanishingClientsLoseNothing) {
    auto bad = connect();
    long id = login(*bad, "vanishing");
    // \x04 ends the message code and \x01 parts its fields. The literals are split because a hex
    // escape takes every hex digit after it: "\x042" would be one character.
    std::string frame = frameOf("{\"r\":[{\"v\":\"200001\x04" "2\x01" "500\"}]}");
    bad->sendRaw(frame.substr(0, frame.size() - 5));  // the reward claim never arrives whole
    bad->close();
    expectServerUnharmed();
    EXPECT_EQ(app->storage().player(id)->coin, 5000);
    // A frame split across writes is put together.
    auto slow = connect();
    std::string ping = frameOf("{\"r\":[{\"v\":\"1\"}]}");
    for (char byte : ping) slow->sendRaw(std::string(1, byte));
    EXPECT_TRUE(slow->waitFor(1, 5s));
}

TEST_F(MalformedInputTest, WrongContentIsAnsweredOrClosed) {
    struct Case {
        const char* name;
        std::string payload;
        int replyCode;  // 0: the connection is closed
    } cases[] = {
        {"not JSON", "this is not json", 0},
        {"JSON, not the envelope", "{\"x\":[1,2]}", 0},
        {"r is not an array", "{\"r\":{\"v\":\"1\"}}", 0},
        {"unknown message code", "{\"r\":[{\"v\":\"424242\x04" "1\"}]}", 424242},
        {"field that is not a number", "{\"r\":[{\"v\":\"200001\x04" "two\x01" "500\"}]}", 200001},
        {"negative reward kind", "{\"r\":[{\"v\":\"200001\x04" "-2\x01" "500\"}]}", 200001},
    };
    for (const Case& c : cases) {
        auto bad = connect();
        long id = login(*bad, "confused");
        bad->sendRaw(frameOf(c.payload));
        if (c.replyCode) {
            // A refused request is answered under its own code, so the expected reply code is the
            // code that was sent.
            auto reply = bad->waitFor(c.replyCode, 5s);
            ASSERT_TRUE(reply) << c.name;
            EXPECT_FALSE(reply->success()) << c.name;
            bad->send("1");
            EXPECT_TRUE(bad->waitFor(1, 5s)) << c.name;  // and the connection goes on
        } else {
            EXPECT_TRUE(bad->waitClosed(5s)) << c.name;
        }
        EXPECT_EQ(app->storage().player(id)->coin, 5000) << c.name;
        expectServerUnharmed();
    }
}

TEST_F(MalformedInputTest, ARequestFloodIsCutOff) {
    auto flood = connect();
    std::vector<std::string> pings(1000, "1");
    // Identical texts in one frame are all read by the server: only the client removes repeats.
    for (int i = 0; i < 3 && !flood->waitClosed(0ms); ++i) flood->sendBatch(pings);
    EXPECT_TRUE(flood->waitClosed(5s));
    size_t answered = 0;
    while (!flood->inbox().empty()) {
        // Adds 1 for a ping's reply and 0 for anything else in the inbox.
        answered += flood->inbox().front().code == 1;
        flood->inbox().pop_front();
    }
    EXPECT_LE(answered, 60u);  // the burst and what refilled meanwhile
    expectServerUnharmed();
}

// A client decides how much damaged input it sends, not how much the log grows: such lines are
// counted per interval, as the accept errors are.
TEST_F(MalformedInputTest, DamagedConnectionsAndMalformedRequestsWriteCountedLogLines) {
    // The sink is called from the server's threads while this one reads the lines, so both sides
    // take the lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    engine::setLogSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    auto count = [&](const std::string& fragment) {
        std::lock_guard lock(mutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
    };
    for (int i = 0; i < 150; ++i) {
        auto bad = connect();
        // Odd rounds break the frame header, even rounds send a sound frame whose content is not
        // JSON: 75 of each, which together must stay within the limit below.
        bad->sendRaw(i % 2 ? std::string(64, '\xff') : frameOf("this is not json"));
        ASSERT_TRUE(bad->waitClosed(5s)) << i;
    }
    auto confused = connect();
    login(*confused, "confused");
    std::vector<std::string> unknown(30, "424242");
    // Gives each request a field of its own, 0 to 29, under the same unknown code. Thirty requests
    // and the login stay below the burst of 40, so the rate limit does not end the connection
    // first.
    for (int i = 0; i < 30; ++i) unknown[i] += std::string("\x04") + std::to_string(i);
    confused->sendBatch(unknown);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(confused->waitFor(424242, 5s)) << i;
    expectServerUnharmed();
    engine::setLogSink({});
    // One line per interval and network loop (the server here runs two).
    EXPECT_LE(count("damaged frame header") + count("is not an envelope"), 2);
    EXPECT_EQ(count("closed: damaged stream") + count("closed: not an envelope"), 0) << "a second line per connection";
    EXPECT_EQ(count("unknown message code"), 1);
}
