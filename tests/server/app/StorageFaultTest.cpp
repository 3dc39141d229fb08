// The real server while its database fails under it, in the middle of duels and missions: the
// disk fills (the process's file size limit drops to 4 kB) or another program holds the database
// locked past the busy wait. Afterwards the server serves again, and everything a player was told
// (balances, duel ends, mission results) is what the database holds after a restart.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "engine/base/Log.h"
#include "msocket/MessageText.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/NewMissionRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "server/ClientView.h"
#include "server/QuestionFiles.h"
#include "server/ServerProcess.h"
#include "server/tools/ProtocolClient.h"

// A namespace of its own: the test files are compiled together.
namespace storagefault {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using servertest::packed;

// What the server told a player.
struct Told {
    enum class Kind { Login, DuelEnd, MissionEnd } kind;
    int64_t gameId = 0;
    int64_t coinChange = 0;  // a duel's net result; a mission's reward
    bool won = false;
    int64_t balance = 0;
    bool afterFault = false;
};

// One simulated player: duels (or missions) back to back, answering at once; logs in again on a
// new connection whenever the server closes the old one. Keeps everything it was told.
struct Player {
    std::string account;
    bool missions = false;
    int64_t id = 0;
    std::unique_ptr<server::ProtocolClient> client;
    long gameId = 0;
    std::vector<Told> told;
    int closedByServer = 0;
    Clock::time_point retryAt{};
    bool faultOver = false;

    bool loggedIn = false;  // on the current connection

    void begin(int port) {
        loggedIn = false;
        client = std::make_unique<server::ProtocolClient>();
        if (client->connect("127.0.0.1", port)) client->send(server::ProtocolClient::login(account, "", 2));
    }
    void next() {
        if (missions) client->send(packed<msocket::GetMissionRequest>());
        else client->send(packed<msocket::FindingRequest>());
    }
    void react(const server::ServerMessage& m, std::mt19937& random) {
        switch (m.code) {
            case 100001:
                if (!m.success()) {
                    retryAt = Clock::now() + 100ms;  // a login refused while the database fails
                    break;
                }
                id = msocket::toLong(m.fields()[0]);
                loggedIn = true;
                told.push_back({Told::Kind::Login, 0, 0, false, msocket::toLong(m.fields()[2]), faultOver});
                next();
                break;
            case 1114: {
                if (m.fields()[0] == "1") {
                    std::vector<std::string> f = m.fields();
                    told.push_back({Told::Kind::MissionEnd, msocket::toLong(f[1]), msocket::toLong(f[5]), f[4] == "1",
                                    msocket::toLong(f[7]), faultOver});
                } else if (m.sections().size() >= 2) {
                    for (const std::string& record : msocket::split(m.sections()[1], msocket::SEP_RECORD)) {
                        std::vector<std::string> f = msocket::split(record, msocket::SEP_FIELD);
                        if (f.size() >= 4 && msocket::toLong(f[0]) == id)
                            told.push_back({Told::Kind::DuelEnd, msocket::toLong(m.fields()[1]), msocket::toLong(f[1]),
                                            false, msocket::toLong(f[3]), faultOver});
                    }
                }
                next();
                break;
            }
            case 300001:
                if (m.success()) client->send(packed<msocket::NewMissionRequest>(msocket::toInt(m.fields()[0])));
                else retryAt = Clock::now() + 100ms;
                break;
            case 300002:
            case 300003:
                if (!m.success()) {
                    retryAt = Clock::now() + 100ms;
                    break;
                }
                gameId = msocket::toLong(m.fields()[0]);
                client->send(packed<msocket::StartGameRequest>(gameId));
                break;
            case 60:
                if (m.success() && m.sections().size() >= 2) {
                    int number = msocket::toInt(m.fields(1)[0]);
                    client->send(packed<msocket::AnswerRequest>(gameId, static_cast<int>(random() % 4) + 1, number));
                }
                break;
            case 9999:
                loggedIn = false;
                client->send(server::ProtocolClient::login(account, "", 2));
                break;
            default:
                break;
        }
    }
};

void play(std::vector<std::unique_ptr<Player>>& players, int port, Clock::time_point until, std::mt19937& random) {
    while (Clock::now() < until) {
        std::vector<pollfd> fds;
        for (auto& p : players)
            if (p->client && p->client->connected()) fds.push_back({p->client->fd(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 5);
        for (auto& p : players) {
            if (!p->client || !p->client->connected()) {
                p->begin(port);
                continue;
            }
            p->client->poll();
            while (!p->client->inbox().empty()) {
                server::ServerMessage m = std::move(p->client->inbox().front());
                p->client->inbox().pop_front();
                p->react(m, random);
            }
            if (p->client->waitClosed(0ms)) {
                ++p->closedByServer;
                p->begin(port);
            } else if (p->retryAt != Clock::time_point{} && Clock::now() >= p->retryAt) {
                p->retryAt = {};
                if (!p->loggedIn) p->client->send(server::ProtocolClient::login(p->account, "", 2));
                else p->next();
            }
        }
    }
}

int64_t scalar(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        return -1;
    }
    int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return value;
}

// Each counts violations in the database after the restart.
const std::pair<const char*, const char*> BOOKS[] = {
    {"a balance differs from its ledger sum",
     "SELECT COUNT(*) FROM players p WHERE coin != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = p.id)"},
    {"coins are still held after the recovery", "SELECT COUNT(*) FROM held_coins"},
    {"a ledger row names a game the database lacks",
     "SELECT COUNT(*) FROM ledger WHERE game_id != 0 AND game_id NOT IN (SELECT id FROM games)"},
    {"a mission reward was paid without its fee",
     "SELECT COUNT(*) FROM ledger r WHERE r.reason = 'mission' AND NOT EXISTS (SELECT 1 FROM ledger f WHERE"
     " f.reason = 'mission-fee' AND f.game_id = r.game_id AND f.player_id = r.player_id)"},
    {"a duel's stakes, payouts and refunds do not cancel out",
     "SELECT COUNT(*) FROM (SELECT game_id FROM ledger WHERE reason LIKE 'duel-%' GROUP BY game_id HAVING SUM(delta) != 0)"},
};

// Where a told fact must be found: each query counts the matching rows.
std::string whereKept(const Told& t, int64_t player) {
    const std::string id = std::to_string(player), game = std::to_string(t.gameId);
    switch (t.kind) {
        case Told::Kind::DuelEnd:
            return "SELECT COUNT(*) > 0 FROM duels WHERE game_id = " + game + " AND player_id = " + id +
                   " AND coin_change = " + std::to_string(t.coinChange);
        case Told::Kind::MissionEnd:
            if (t.won && t.coinChange > 0)
                return "SELECT COUNT(*) > 0 FROM ledger WHERE reason = 'mission' AND game_id = " + game +
                       " AND player_id = " + id + " AND delta = " + std::to_string(t.coinChange);
            return "SELECT 1";
        case Told::Kind::Login:
            break;
    }
    return "SELECT 1";
}

struct Fault {
    const char* name;
    std::chrono::milliseconds length;
    // How the test knows the fault hit changes in flight: the server's log line of a lost batch
    // (a full disk takes the log's writes too; there the players cut off show it).
    bool logged;
    // Starts the fault on the running server; the returned function ends it.
    std::function<std::function<void()>(servertest::ServerProcess&, const std::string& database)> begin;
};

// Plays duels and missions, starts `fault` in the middle of them, ends it after its length,
// plays on, restarts the server and compares what each player was told with the database.
void playThrough(const Fault& fault) {
    // The clients' reader logs every frame.
    engine::setLogToStderr(false);
    std::string content = servertest::makeContentDir("qv-fault-content", 20, servertest::PRACTICE_QUESTIONS_FROM).string();
    std::string match = servertest::makeContentDir("qv-fault-match", 20).string();
    std::mt19937 random(20270105);
    {
        auto root = std::filesystem::temp_directory_path() / ("qv-fault-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        const std::string data = (root / "data").string(), database = data + "/quorvanta.sqlite";
        const std::string log = (root / "server.log").string();
        const std::vector<std::string> settings = {
            "--data-dir", data, "--content-dir", content, "--match-dir", match, "--io-threads", "1",
            "--starting-coins", "5000", "--stake", "100", "--duel-questions", "3", "--question-seconds", "1",
            "--question-lead-ms", "0", "--result-display-ms", "0", "--min-answer-ms", "0", "--start-timeout", "1",
            "--grace-seconds", "1", "--mission-seconds", "1", "--mission-target", "1", "--mission-fee", "50",
            "--mission-reward", "120", "--missions-per-day", "1000"};
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < 6; ++i) {
            auto p = std::make_unique<Player>();
            p->account = "fault-" + std::to_string(i);
            p->missions = i >= 4;
            players.push_back(std::move(p));
        }
        {
            servertest::ServerProcess server(QV_SERVER_BINARY, settings, log);
            ASSERT_TRUE(server.start()) << server.error();
            const int port = server.gamePort();
            play(players, port, Clock::now() + 800ms, random);
            std::function<void()> end = fault.begin(server, database);
            play(players, port, Clock::now() + fault.length, random);
            end();
            for (auto& p : players) p->faultOver = true;
            play(players, port, Clock::now() + 2500ms, random);
            for (auto& p : players) p->client.reset();
            EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        }
        int closed = 0;
        size_t servedAfter = 0;
        for (auto& p : players) {
            closed += p->closedByServer;
            for (const Told& t : p->told) servedAfter += t.afterFault && t.kind != Told::Kind::Login ? 1 : 0;
        }
        // The fault hit changes in flight, and the server served duels and missions again once
        // the database worked.
        if (fault.logged)
            EXPECT_GE(servertest::ServerProcess(QV_SERVER_BINARY, {}, log).logCount("was not kept"), 1u)
                << "no batch was lost: the fault missed the games";
        else
            EXPECT_GT(closed, 0) << "no change was lost: the fault missed the games";
        EXPECT_GT(servedAfter, 0u) << "nothing was played after the fault";

        {
            // A restart gives back what the lost changes left held.
            servertest::ServerProcess again(QV_SERVER_BINARY, settings, log);
            ASSERT_TRUE(again.start()) << again.error();
            EXPECT_EQ(again.stop(SIGTERM), 0);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        for (const auto& [what, sql] : BOOKS) EXPECT_EQ(scalar(db, sql), 0) << what;
        size_t facts = 0;
        for (auto& p : players) {
            for (const Told& t : p->told) {
                ++facts;
                EXPECT_EQ(scalar(db, whereKept(t, p->id)), 1)
                    << p->account << " was told game " << t.gameId << " ending with " << t.coinChange;
                // Every balance told is one the player's ledger passed through.
                EXPECT_EQ(scalar(db, "SELECT COUNT(*) > 0 FROM ledger WHERE player_id = " + std::to_string(p->id) +
                                         " AND balance = " + std::to_string(t.balance)),
                          1)
                    << p->account << " was told a balance of " << t.balance;
            }
        }
        std::printf("%s: %zu facts told, %d connections closed by the server, %zu results after the fault\n",
                    fault.name, facts, closed, servedAfter);
        sqlite3_close(db);
        if (::testing::Test::HasFailure()) {
            std::printf("kept for a look: %s\n", root.c_str());
            return;
        }
        std::filesystem::remove_all(root);
    }
    std::filesystem::remove_all(content);
    std::filesystem::remove_all(match);
    engine::setLogToStderr(true);
}

}  // namespace storagefault

using storagefault::Fault;
using storagefault::playThrough;
using namespace std::chrono_literals;

TEST(StorageFaults, ThroughAFullDiskWhatPlayersWereToldIsWhatTheDatabaseKeeps) {
    playThrough({"full disk", 1500ms, false,
                 [](servertest::ServerProcess& server, const std::string&) -> std::function<void()> {
                     rlimit before{};
                     prlimit(server.pid(), RLIMIT_FSIZE, nullptr, &before);
                     rlimit full{4096, before.rlim_max};
                     EXPECT_EQ(prlimit(server.pid(), RLIMIT_FSIZE, &full, nullptr), 0) << std::strerror(errno);
                     return [pid = server.pid(), before] { prlimit(pid, RLIMIT_FSIZE, &before, nullptr); };
                 }});
}

// Held past the server's busy wait of 5 s: every batch begun in the first 1.5 s is lost.
TEST(StorageFaults, ThroughAnOutsideLockWhatPlayersWereToldIsWhatTheDatabaseKeeps) {
    playThrough({"outside lock", 6500ms, true,
                 [](servertest::ServerProcess&, const std::string& database) -> std::function<void()> {
                     sqlite3* db = nullptr;
                     EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
                     // The server may be writing this very moment: wait for its commit, then lock.
                     sqlite3_busy_timeout(db, 3000);
                     EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
                         << sqlite3_errmsg(db);
                     return [db] {
                         sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                         sqlite3_close(db);
                     };
                 }});
}
