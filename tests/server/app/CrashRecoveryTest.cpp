// The real server killed with SIGKILL at random moments of duels and missions, again and again,
// and restarted on the same data folder: after every restart the coins must add up.
#include <gtest/gtest.h>
#include <poll.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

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
#include "server/PostgresCluster.h"
#include "server/storage/OpenStorage.h"

namespace {

using Clock = std::chrono::steady_clock;
using servertest::packed;
constexpr int STARTING_COINS = 5000;

// One simulated player: plays duels (or missions) back to back, answering each question at once
// with a random choice, and logs in again whenever the server has forgotten it.
struct Player {
    std::string account;
    bool missions = false;
    server::ProtocolClient client;
    long gameId = 0;

    void begin(int port) {
        client.connect("127.0.0.1", port);
        client.send(server::ProtocolClient::login(account, "", 2));
    }
    void react(const server::ServerMessage& m, std::mt19937& random) {
        switch (m.code) {
            case 100001:
            case 1114:
                if (missions) client.send(packed<msocket::GetMissionRequest>());
                else client.send(packed<msocket::FindingRequest>());
                break;
            case 300001:
                if (m.success()) client.send(packed<msocket::NewMissionRequest>(msocket::toInt(m.fields()[0])));
                break;
            case 300002:
            case 300003:
                if (!m.success()) break;
                gameId = msocket::toLong(m.fields()[0]);
                client.send(packed<msocket::StartGameRequest>(gameId));
                break;
            case 60:
                if (m.success() && m.sections().size() >= 2) {
                    int number = msocket::toInt(m.fields(1)[0]);
                    client.send(packed<msocket::AnswerRequest>(gameId, static_cast<int>(random() % 4) + 1, number));
                }
                break;
            case 9999:
                client.send(server::ProtocolClient::login(account, "", 2));
                break;
            default:
                break;
        }
    }
};

// Plays with every player until `until`, reacting to whatever the server sends.
void play(std::vector<std::unique_ptr<Player>>& players, Clock::time_point until, std::mt19937& random) {
    while (Clock::now() < until) {
        std::vector<pollfd> fds;
        for (auto& p : players)
            if (p->client.connected()) fds.push_back({p->client.fd(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 2);
        for (auto& p : players) {
            if (!p->client.connected()) continue;
            p->client.poll();
            while (!p->client.inbox().empty()) {
                server::ServerMessage m = std::move(p->client.inbox().front());
                p->client.inbox().pop_front();
                p->react(m, random);
            }
        }
    }
}

// A count read from the server's database, SQLite file or PostgreSQL, on a connection of its own.
class Books {
public:
    explicit Books(const std::string& database) : database_(database) {}
    int64_t scalar(const char* sql) {
        if (server::isPostgresUrl(database_)) {
            PGconn* db = PQconnectdb(database_.c_str());
            PGresult* r = PQexec(db, sql);
            int64_t value = -1;
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) value = std::atoll(PQgetvalue(r, 0, 0));
            else ADD_FAILURE() << PQerrorMessage(db) << " in " << sql;
            PQclear(r);
            PQfinish(db);
            return value;
        }
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << database_;
            sqlite3_close(db);
            return -1;
        }
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* stmt = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        else
            value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }

private:
    std::string database_;
};

struct Invariant {
    const char* what;
    const char* sql;  // counts violations
};

// What must hold after every restart, each counted as violations.
const Invariant INVARIANTS[] = {
    {"a balance differs from its ledger sum",
     "SELECT COUNT(*) FROM players p WHERE coin != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = p.id)"},
    {"a balance is below zero", "SELECT COUNT(*) FROM players WHERE coin < 0"},
    {"coins are still held after the recovery", "SELECT COUNT(*) FROM held_coins"},
    // Every duel stake came back out exactly once: paid to a side, or given back.
    {"a duel's stakes, payouts and refunds do not cancel out",
     "SELECT COUNT(*) FROM (SELECT game_id FROM ledger WHERE reason LIKE 'duel-%' GROUP BY game_id"
     " HAVING SUM(delta) <> 0) AS unbalanced"},
    // A mission's fee is taken once and then rewarded, given back or kept, never two of these.
    {"a mission's fee was taken twice or settled twice",
     "SELECT COUNT(*) FROM (SELECT game_id FROM ledger WHERE reason IN ('mission-fee', 'mission', 'mission-refund')"
     " GROUP BY game_id HAVING SUM(CASE WHEN reason = 'mission-fee' THEN 1 ELSE 0 END) <> 1"
     " OR SUM(CASE WHEN reason IN ('mission-refund', 'mission') THEN 1 ELSE 0 END) > 1) AS twice"},
    // All coins: the welcome grants plus the mission rewards, less the fees kept.
    {"the sum of all balances is not the starting coins plus grants minus spends",
     "SELECT CASE WHEN (SELECT SUM(coin) FROM players) <> (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE reason IN"
     " ('welcome', 'mission', 'mission-fee', 'mission-refund')) THEN 1 ELSE 0 END"},
    {"a player's starting coins are not one welcome grant",
     "SELECT COUNT(*) FROM players p WHERE (SELECT COUNT(*) FROM ledger WHERE player_id = p.id AND reason = 'welcome') != 1"},
};

}  // namespace

// On each backend: SQLite in the data folder, or a fresh database on the throwaway cluster.
class CrashRecovery : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, CrashRecovery, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_P(CrashRecovery, KilledAtRandomMomentsOfDuelsAndMissionsTheServerLosesNoCoin) {
    // QV_KILL_ROUNDS runs more kills than the quick default.
    const char* rounds = std::getenv("QV_KILL_ROUNDS");
    const int kills = rounds ? std::max(1, std::atoi(rounds)) : 12;
    auto root = std::filesystem::temp_directory_path() / ("qv-kill-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    std::string content = servertest::makeContentDir("qv-kill-content", 20, servertest::PRACTICE_QUESTIONS_FROM).string();
    std::string match = servertest::makeContentDir("qv-kill-match", 20).string();
    std::string data = (root / "data").string();
    std::vector<std::string> settings = {
        "--data-dir", data, "--content-dir", content, "--match-dir", match, "--io-threads", "1",
        "--starting-coins", std::to_string(STARTING_COINS), "--stake", "100", "--duel-questions", "3",
        "--question-seconds", "1", "--question-lead-ms", "0", "--result-display-ms", "0", "--min-answer-ms", "0",
        "--start-timeout", "1", "--mission-seconds", "1", "--mission-target", "1", "--mission-fee", "50",
        "--mission-reward", "120", "--missions-per-day", "1000"};
    std::string database = data + "/quorvanta.sqlite";
    if (GetParam() == "postgresql") {
        servertest::PostgresCluster& cluster = servertest::PostgresCluster::shared();
        ASSERT_TRUE(cluster.running()) << cluster.error();
        database = cluster.freshDatabase();
        settings.insert(settings.end(), {"--database", database});
    }
    Books books(database);
    std::mt19937 random(20261224);
    int checks = 0, violations = 0, recovered = 0;

    for (int round = 0; round <= kills; ++round) {
        servertest::ServerProcess server(QV_SERVER_BINARY, settings, (root / "server.log").string());
        ASSERT_TRUE(server.start()) << server.error();
        // The recovery ran before the ports opened: the database must be whole now.
        for (const Invariant& invariant : INVARIANTS) {
            int64_t found = books.scalar(invariant.sql);
            ++checks;
            if (found != 0) ++violations;
            EXPECT_EQ(found, 0) << invariant.what << " after kill " << round;
        }
        if (round == kills) {
            EXPECT_EQ(server.stop(SIGTERM), 0);
            break;
        }
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < 6; ++i) {
            auto p = std::make_unique<Player>();
            p->account = "kill-" + std::to_string(i);
            p->missions = i >= 4;
            p->begin(server.gamePort());
            players.push_back(std::move(p));
        }
        // Anywhere from the first logins to several rounds and missions later.
        std::uniform_int_distribution<int> moment(20, 400);
        play(players, Clock::now() + std::chrono::milliseconds(moment(random)), random);
        EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
    }
    std::string log = servertest::ServerProcess(QV_SERVER_BINARY, {}, (root / "server.log").string()).log();
    for (size_t at = 0; (at = log.find("recovery: gave back", at)) != std::string::npos; ++at) ++recovered;
    std::printf("kill test (%s): %d kills, %d invariant checks, %d violations, %d stakes and fees given back\n",
                GetParam().c_str(), kills,
                checks, violations, recovered);
    RecordProperty("kills", kills);
    RecordProperty("violations", violations);
    EXPECT_GT(recovered, 0) << "no kill landed inside a game";
    std::filesystem::remove_all(root);
    std::filesystem::remove_all(content);
    std::filesystem::remove_all(match);
}
