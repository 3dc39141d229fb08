// `quorvanta --headless --autoplay duel` against the real server: two clients started at once
// play each other through matchmaking, a whole duel, the chat and the result screen, and the
// coins they end with add up to what they started with; one client alone plays the server's bot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "integration/ChildProcess.h"
#include "server/PostgresCluster.h"

namespace {

using namespace std::chrono_literals;
using integration::ChildProcess;
using integration::ServerProcess;

// Runs the real server and client executables as child processes and judges a duel by exit status,
// printed lines and the server's log. A test brings the server up first, since start() reads its
// ports, then launches clients that are kept in `players` and waited for one by one.
// playEachOther() holds the two-client duel, so the default storage and PostgreSQL are put through
// the same checks. TearDown() deletes the clients' data folders, after a failed assertion too.
constexpr long STARTING_COINS = 5000;
// One duel moves this much, so a client ends with 4000, 5000 or 6000 coins.
constexpr long STAKE = 1000;

// Short duels: two questions, an eight-second clock.
std::vector<std::string> duelSettings(int botAfter) {
    // The coin values reach the server from the same constants the assertions use. Two-client
    // tests pass 0 for botAfter and expect no bot in the log; the lone client's test passes 1 and
    // expects one.
    return {"--duel-questions",
            "2",
            "--question-seconds",
            "8",
            "--bot-after",
            std::to_string(botAfter),
            "--starting-coins",
            std::to_string(STARTING_COINS),
            "--stake",
            std::to_string(STAKE)};
}

struct Player {
    std::filesystem::path folder;
    std::unique_ptr<ChildProcess> process;
};

class AutoplayDuelTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const Player& p : players)
            std::filesystem::remove_all(p.folder);
    }

    void start(const ServerProcess& server, const std::string& deviceId) {
        Player p;
        // The device id keeps the two players of one test apart, the process id keeps test
        // programs running side by side apart.
        p.folder =
            std::filesystem::temp_directory_path() / ("qv-autoplay-" + deviceId + "-" + std::to_string(getpid()));
        // A folder left under the same name would hand the client an earlier player's data.
        std::filesystem::remove_all(p.folder);
        p.process = std::make_unique<ChildProcess>(std::vector<std::string>{
            QV_CLIENT_BINARY, "--headless", "--autoplay", "duel", "--language", "2", "--device-id", deviceId,
            "--data-dir", p.folder.string(), "--server", "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
            "http://127.0.0.1:" + std::to_string(server.httpPort())});
        // Moved because the process is held by a unique_ptr, which cannot be copied.
        players.push_back(std::move(p));
    }

    // The coins the plan printed at its end, or -1.
    static long coinsOf(const std::string& out) {
        std::smatch match;
        // "autoplay: coins 6000" gives 6000. The -1 for a missing line matches none of the allowed
        // balances, so the callers' checks fail on it.
        return std::regex_search(out, match, std::regex("autoplay: coins (-?\\d+)")) ? std::stol(match[1]) : -1;
    }

    void playEachOther(std::vector<std::string> settings);

    std::vector<Player> players;
};

// Two clients through matchmaking and a whole duel on a server with `settings`; their coins.
void AutoplayDuelTest::playEachOther(std::vector<std::string> settings) {
    // Has to stay in scope until both clients have been waited for, as they play through it.
    ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW, settings);
    ASSERT_TRUE(server.running());
    start(server, "autoplay-a");
    start(server, "autoplay-b");
    long total = 0;
    for (Player& p : players) {
        const integration::ProcessResult r = p.process->wait(240s);
        // Shows the last 3000 characters of the log: 5000 characters start at 2000. A shorter log
        // starts at 0, because the unsigned subtraction would wrap.
        ASSERT_EQ(r.status, 0) << r.out << "\n--- log tail ---\n"
                               << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        for (const char* screen : {"screen: Finding", "screen: OnlinePlay", "screen: OnlineResult"})
            EXPECT_NE(r.out.find(screen), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("autoplay: done"), std::string::npos);
        const long coins = coinsOf(r.out);
        EXPECT_TRUE(coins == STARTING_COINS - STAKE || coins == STARTING_COINS || coins == STARTING_COINS + STAKE)
            << coins;
        total += coins;
    }
    // 4000 + 6000 and 5000 + 5000 both pass; two winners at 6000 each pass the check in the loop
    // but fail here.
    EXPECT_EQ(total, 2 * STARTING_COINS);
    const std::string log = server.log();
    EXPECT_NE(log.find("duel end:"), std::string::npos) << log;
    // Each client could also finish its duel against a bot, so the checks above do not prove that
    // they met.
    EXPECT_EQ(log.find("Bot"), std::string::npos) << "the two were to meet each other";
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(AutoplayDuelTest, TwoClientsPlayEachOtherAndTheirCoinsAddUp) {
    playEachOther(duelSettings(0));
}

// The same duel with the server's data on PostgreSQL; the books it leaves there add up.
TEST_F(AutoplayDuelTest, TwoClientsPlayEachOtherOnPostgresql) {
    servertest::PostgresCluster& cluster = servertest::PostgresCluster::shared();
    ASSERT_TRUE(cluster.running()) << cluster.error();
    const std::string database = cluster.freshDatabase();
    std::vector<std::string> settings = duelSettings(0);
    settings.insert(settings.end(), {"--database", database});
    playEachOther(settings);
    // playEachOther() has stopped its server by now, so the queries read the final state.
    PGconn* db = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(db), CONNECTION_OK);
    // Five scalar subqueries make one row, read below as columns 0 to 4. The third counts players
    // whose balance is not the sum of their ledger entries, so the starting coins must be booked
    // there as well.
    PGresult* r = PQexec(db,
                         "SELECT (SELECT COUNT(*) FROM players), (SELECT SUM(coin) FROM players),"
                         " (SELECT COUNT(*) FROM players p WHERE coin <> (SELECT SUM(delta) FROM ledger WHERE player_id = p.id)),"
                         " (SELECT COUNT(*) FROM duels), (SELECT COUNT(*) FROM held_coins)");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(db);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "2");
    EXPECT_EQ(std::atol(PQgetvalue(r, 0, 1)), 2 * STARTING_COINS);
    EXPECT_STREQ(PQgetvalue(r, 0, 2), "0") << "a balance differs from its ledger";
    EXPECT_STREQ(PQgetvalue(r, 0, 3), "2") << "one duel, a record for each side";
    EXPECT_STREQ(PQgetvalue(r, 0, 4), "0");
    PQclear(r);
    PQfinish(db);
}

TEST_F(AutoplayDuelTest, ALoneClientPlaysTheServersBot) {
    ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW, duelSettings(1));
    ASSERT_TRUE(server.running());
    start(server, "autoplay-alone");
    const integration::ProcessResult r = players[0].process->wait(240s);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("autoplay: done"), std::string::npos);
    const long coins = coinsOf(r.out);
    EXPECT_TRUE(coins == STARTING_COINS - STAKE || coins == STARTING_COINS || coins == STARTING_COINS + STAKE) << coins;
    EXPECT_NE(server.log().find("Bot"), std::string::npos);
}

}  // namespace
