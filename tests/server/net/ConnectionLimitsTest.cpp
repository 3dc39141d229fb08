// The game listener's protection against connections that stall, stay silent or never log in,
// too many connections from one address, and running out of descriptors, against the real
// server binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "ScratchServer.h"
#include "msocket/FrameFormat.h"
#include "server/tools/ProtocolClient.h"

using namespace std::chrono_literals;
using server::ProtocolClient;
using servertest::ScratchServer;
using Clock = std::chrono::steady_clock;

namespace {

// A whole frame with a single ping in it; the deadline test sends just its beginning.
const std::string PING_FRAME = msocket::encodeClientFrame("{\"r\":[{\"v\":\"1\"}]}");

// `from` chooses the local address to connect from, and an empty string leaves that open. EXPECT
// is used because gtest's ASSERT macros return without a value and do not compile in a function
// that returns one.
std::unique_ptr<ProtocolClient> connectTo(int port, const std::string& from = "") {
    auto client = std::make_unique<ProtocolClient>();
    EXPECT_TRUE(client->connect("127.0.0.1", port, from));
    return client;
}

bool logIn(ProtocolClient& client, const std::string& account) {
    // The reply must arrive within 5 s and report success; a refusal and silence both give false.
    client.send(ProtocolClient::login(account, "", 2));
    auto reply = client.waitFor(100001, 5s);
    return reply && reply->success();
}

// Answered a ping: the connection is held and served.
bool served(ProtocolClient& client) {
    // A successful connect() proves little, since the kernel completes the handshake before the
    // server accepts. An answered ping shows that the server itself took the connection.
    client.send("1");
    return client.waitFor(1, 3s).has_value();
}

}  // namespace

TEST(ConnectionDeadlines, StalledSilentAndAnonymousConnectionsAreClosedEachByItsOwnDeadline) {
    // These repeat the values in the command line below and have to change with them. They lie
    // well apart so that a close can be traced to one deadline.
    constexpr auto frameTimeout = 150ms, loginTimeout = 400ms, idleTimeout = 600ms;
    ScratchServer server("deadlines", {"--frame-timeout-ms", "150", "--login-timeout-ms", "400", "--idle-timeout-ms",
                                       "600"});
    ASSERT_TRUE(server.started()) << server.log();

    // Each peer misses one deadline, except the last, which meets them all. The anonymous peer
    // that pings shows that traffic does not extend the login deadline.
    struct Peer {
        const char* name;
        bool logsIn;
        bool pings;           // every 100 ms
        bool sendsHalfFrame;  // after logging in
        // A lower bound for the time until the close. No strict upper bound is tested; it is
        // enough that the close comes before the watch loop ends.
        std::chrono::milliseconds closedNotBefore;  // 0: stays open
        std::unique_ptr<ProtocolClient> client;
        Clock::time_point connectedAt{};  // taken before each step, so the bounds below are strict
        Clock::time_point lastSent{};
        Clock::time_point closedAt{};
    } peers[] = {
        {"half a frame", true, false, true, frameTimeout, {}},
        {"never logs in", false, false, false, loginTimeout, {}},
        {"pings but never logs in", false, true, false, loginTimeout, {}},
        {"logged in, then silent", true, false, false, idleTimeout, {}},
        {"logged in, pinging", true, true, false, 0ms, {}},
    };
    const Clock::time_point start = Clock::now();
    int account = 0;
    for (Peer& peer : peers) {
        peer.connectedAt = peer.lastSent = Clock::now();
        peer.client = connectTo(server.gamePort());
        // The login request is the last thing a silent peer sends, so its idle time is counted
        // from just before it.
        if (peer.logsIn) peer.lastSent = Clock::now();
        if (peer.logsIn) {
            ASSERT_TRUE(logIn(*peer.client, "deadline-" + std::to_string(++account))) << peer.name;
        }
        if (peer.sendsHalfFrame) {
            peer.lastSent = Clock::now();
            // Seven bytes leave the frame unfinished, and nothing follows them, so the frame
            // timeout applies.
            peer.client->sendRaw(PING_FRAME.substr(0, 7));
        }
    }
    // Twice the idle timeout, 1200 ms, gives the slowest deadline time to pass and shows that the
    // pinging peer outlives it.
    while (Clock::now() - start < idleTimeout * 2) {
        for (Peer& peer : peers) {
            // A zero time point means still open. Skipping closed peers keeps the first time at
            // which the close was noticed.
            if (peer.closedAt != Clock::time_point{}) continue;
            if (peer.client->waitClosed(0ms)) {
                peer.closedAt = Clock::now();
                continue;
            }
            // A ping every 100 ms stays well below the idle timeout of 600 ms.
            if (peer.pings && Clock::now() - peer.lastSent >= 100ms) {
                peer.lastSent = Clock::now();
                peer.client->send("1");
            }
        }
        std::this_thread::sleep_for(5ms);
    }

    auto closedAt = [&](const char* name) {
        for (Peer& peer : peers)
            if (std::string(peer.name) == name) return peer.closedAt;
        return Clock::time_point{};
    };
    for (Peer& peer : peers) {
        if (peer.closedNotBefore == 0ms) {
            EXPECT_EQ(peer.closedAt, Clock::time_point{}) << peer.name << " was closed";
            EXPECT_TRUE(served(*peer.client)) << peer.name;
            continue;
        }
        // Checked before the bound below, since subtracting from a zero time point would give a
        // meaningless duration.
        ASSERT_NE(peer.closedAt, Clock::time_point{}) << peer.name << " is still open";
        // Never before its deadline, counted from the last byte it sent or from its connect.
        EXPECT_GE(peer.closedAt - (peer.logsIn ? peer.lastSent : peer.connectedAt), peer.closedNotBefore) << peer.name;
    }
    // Each went by its own deadline: the shorter one closes first.
    EXPECT_LT(closedAt("half a frame"), closedAt("logged in, then silent"));
    EXPECT_LT(closedAt("never logs in"), closedAt("logged in, then silent"));
    EXPECT_GE(server.logCount("closed: "), 1u);
}

TEST(ConnectionCaps, ConnectionsFromOneAddressAreCappedAndACloseMakesRoom) {
    ScratchServer server("per-address", {"--max-connections-per-address", "3"});
    ASSERT_TRUE(server.started()) << server.log();
    std::vector<std::unique_ptr<ProtocolClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(connectTo(server.gamePort()));
        // The ping makes sure that the server has taken in this connection before the next one
        // arrives; otherwise the fourth might not be the one refused.
        ASSERT_TRUE(served(*held.back())) << i;
    }
    // The TCP connect still succeeds; the refusal shows as a close by the server.
    auto refused = connectTo(server.gamePort());
    EXPECT_TRUE(refused->waitClosed(3s));
    auto otherAddress = connectTo(server.gamePort(), "127.0.0.2");
    EXPECT_TRUE(served(*otherAddress));

    held.front()->close();
    held.erase(held.begin());
    // The server counts the close on its own time: a later attempt gets the freed place.
    bool admitted = false;
    for (int attempt = 0; attempt < 50 && !admitted; ++attempt) {
        auto again = connectTo(server.gamePort());
        // Both conditions are needed: the ping was answered, and the connection is still open 50
        // ms later. A client that was not admitted is dropped at the end of the pass.
        admitted = served(*again) && !again->waitClosed(50ms);
        if (admitted) held.push_back(std::move(again));
    }
    EXPECT_TRUE(admitted);
    for (auto& client : held) EXPECT_TRUE(served(*client));
    // Still one line, even if several of the attempts above were refused as well.
    EXPECT_EQ(server.logCount("per-address connection limit reached"), 1u) << server.log();
}

TEST(ConnectionCaps, OutOfDescriptorsTheServerPausesAcceptingLogsOnceAndRecovers) {
    // A connection cap above the limit: the descriptors themselves run out.
    ScratchServer server("descriptors", {"--io-threads", "1", "--max-connections", "50000"}, {64, 64, 0});
    ASSERT_TRUE(server.started()) << server.log();
    // More clients than the server has descriptors: the rest wait in the listen queue.
    std::vector<std::unique_ptr<ProtocolClient>> clients;
    for (int i = 0; i < 90; ++i) clients.push_back(connectTo(server.gamePort()));
    ASSERT_TRUE(served(*clients.front())) << server.log();
    const double cpuBefore = server.cpuSeconds();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(1s);
    const double busy = (server.cpuSeconds() - cpuBefore) / std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(busy, 0.3) << "the server spins on accept";
    EXPECT_EQ(server.logCount("accept failed"), 1u) << server.log();

    // Closing the first 60 (every one the server holds among them) makes room: the clients
    // still waiting are taken in and served.
    for (size_t i = 0; i < 60; ++i) clients[i]->close();
    for (size_t i = 60; i < clients.size(); ++i) EXPECT_TRUE(served(*clients[i])) << i;
    EXPECT_EQ(server.terminate(), 0) << server.log();
}

TEST(ServerStartUp, NetworkThreadsFollowTheUsableCpusAndTheSoftDescriptorLimitRisesToTheHard) {
    // The server starts with a soft limit of 100 and a hard limit of 300, so finding 300 proves
    // that it raised the soft one.
    ScratchServer server("start-up", {}, {100, 300, 1});
    ASSERT_TRUE(server.started()) << server.log();
    std::vector<std::string> names = server.threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "qv-net"), 1);
    EXPECT_EQ(server.logCount("descriptor limit 300"), 1u) << server.log();
    // The kernel's own table confirms what the log claims. Soft and hard limit are neighbouring
    // columns, hence 300 twice with the padding between them.
    std::ifstream limits("/proc/" + std::to_string(server.pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind("Max open files", 0) == 0) {
            EXPECT_NE(line.find("300                  300"), std::string::npos) << line;
        }
}
