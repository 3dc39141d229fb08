#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "TempDatabase.h"
#include "server/PostgresCluster.h"
#include "server/storage/OpenStorage.h"
#include "server/storage/SqliteStorage.h"

using namespace server;

namespace {

// The database of a test on a backend: a SQLite file of the test's own, or a fresh database on
// the process's throwaway PostgreSQL cluster.
std::string testDatabase(const std::string& backend, const char* name) {
    if (backend == "sqlite") return tempDatabasePath(name);
    servertest::PostgresCluster& cluster = servertest::PostgresCluster::shared();
    if (!cluster.running()) throw std::runtime_error("no PostgreSQL for the tests: " + cluster.error());
    return cluster.freshDatabase();
}

void removeDatabase(const std::string& database) {
    if (isPostgresUrl(database)) return;  // the cluster goes as a whole
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(database + suffix);
}

std::string backendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// The rules' storage calls, the same on each backend (SQLite in memory, PostgreSQL).
class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    std::unique_ptr<DatabaseStorage> owned =
        openDatabaseStorage(GetParam() == "sqlite" ? ":memory:" : testDatabase(GetParam(), "qv-storage"));
    DatabaseStorage& storage = *owned;
    // Accounts must differ within a test: a repeated one logs in the existing player and ignores
    // `coins`.
    int64_t newPlayer(const std::string& account, int64_t coins = 5000) {
        return storage.loginPlayer(1, account, "", coins, "3").id;
    }
    // Holds only if the starting coins are in the ledger too. The player must exist, as the record
    // is dereferenced unchecked.
    void expectLedgerWhole(int64_t id) { EXPECT_EQ(storage.ledgerSum(id), storage.player(id)->coin) << "player " << id; }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgresql"), backendName);

TEST(SqliteStorageFile, MigratesOnceInWalModeAndKeepsDataAcrossReopen) {
    std::string path = tempDatabasePath("qv-storage");
    int64_t id = 0;
    {
        SqliteStorage storage(path);
        EXPECT_EQ(storage.schemaVersion(), 7);
        id = storage.loginPlayer(1, "device-1", "", 5000, "4").id;
        storage.changeCoins(id, -1200, "test", 0);
    }
    SqliteStorage reopened(path);
    EXPECT_EQ(reopened.schemaVersion(), 7);
    EXPECT_EQ(reopened.player(id)->coin, 3800);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM schema_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 7);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

TEST_P(StorageTest, LoginCreatesOnceAndKeepsTheAccount) {
    PlayerRecord first = storage.loginPlayer(1, "device-7", "", 5000, "9");
    EXPECT_EQ(first.coin, 5000);
    EXPECT_EQ(first.level, 1);
    EXPECT_EQ(first.avatar, "9");
    EXPECT_EQ(first.name, "Player" + std::to_string(first.id));
    storage.changeCoins(first.id, 100, "test", 0);
    PlayerRecord again = storage.loginPlayer(1, "device-7", "", 5000, "2");
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.coin, 5100);
    EXPECT_EQ(again.avatar, "9");
    // The same id under the other login type is another account.
    EXPECT_NE(storage.loginPlayer(2, "device-7", "Social Name", 5000, "device-7").id, first.id);
    expectLedgerWhole(first.id);
}

TEST_P(StorageTest, InputsNeverChangeTheStatements) {
    std::string hostile = "x'); DROP TABLE players; --";
    PlayerRecord p = storage.loginPlayer(2, hostile, "Robert'); DELETE FROM ledger; --", 5000, hostile);
    EXPECT_EQ(storage.player(p.id)->account, hostile);
    EXPECT_EQ(storage.player(p.id)->name, "Robert'); DELETE FROM ledger; --");
    EXPECT_TRUE(storage.storePushToken("1'; --", "reg'\"id", "a\"b"));
    EXPECT_EQ(storage.ledgerSum(p.id), 5000);
}

TEST_P(StorageTest, CoinChangesAreLedgeredAndNeverGoNegative) {
    int64_t id = newPlayer("a", 1000);
    EXPECT_EQ(storage.changeCoins(id, -400, "fee", 0).balance, 600);
    CoinChange refused = storage.changeCoins(id, -601, "fee", 0);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(storage.player(id)->coin, 600);
    EXPECT_TRUE(storage.changeCoins(id, -600, "fee", 0).ok);
    EXPECT_FALSE(storage.changeCoins(999999, 10, "fee", 0).ok);
    expectLedgerWhole(id);
}

TEST_P(StorageTest, DuelSettlementPaysOutRecordsAndRanks) {
    int64_t a = newPlayer("a"), b = newPlayer("b"), c = newPlayer("c");
    // The duel took both stakes when it began, or none when one cannot pay.
    std::vector<int64_t> balances;
    storage.changeCoins(c, -4500, "test", 0);
    EXPECT_FALSE(storage.takeStakes(7, {a, c}, 1000, balances));
    EXPECT_EQ(storage.player(a)->coin, 5000);
    ASSERT_TRUE(storage.takeStakes(7, {a, b}, 1000, balances));
    EXPECT_EQ(balances, (std::vector<int64_t>{4000, 4000}));
    DuelSettlement s;
    s.gameId = 7;
    s.a = {a, 1000, 2000, 30, 25, true, false, false};
    s.b = {b, -1000, 0, 10, 12, false, true, false};
    ASSERT_TRUE(storage.settleDuel(s));
    EXPECT_EQ(storage.player(a)->coin, 6000);
    EXPECT_EQ(storage.player(b)->coin, 4000);
    EXPECT_EQ(storage.player(a)->experience, 30);
    for (int64_t id : {a, b}) expectLedgerWhole(id);
    EXPECT_EQ(storage.statistics(a)[2].wins, 1);
    EXPECT_EQ(storage.statistics(b)[2].losses, 1);
    EXPECT_EQ(storage.statistics(c)[2].wins, 0);

    // Settled once: a second settlement of the round, or one of a round never staked, pays nothing.
    EXPECT_FALSE(storage.settleDuel(s));
    DuelSettlement unstaked = s;
    unstaked.gameId = 8;
    EXPECT_FALSE(storage.settleDuel(unstaked));
    EXPECT_EQ(storage.player(a)->coin, 6000);
    for (int64_t id : {a, b}) expectLedgerWhole(id);
    // A round whose loser's stake was never taken (its batch was lost) is refused whole: the
    // winner's payout would create coins.
    ASSERT_TRUE(storage.takeStakes(9, {a}, 1000, balances));
    DuelSettlement halfStaked = s;
    halfStaked.gameId = 9;
    EXPECT_FALSE(storage.settleDuel(halfStaked));
    EXPECT_EQ(storage.player(a)->coin, 5000);
    EXPECT_EQ(storage.player(b)->coin, 4000);
    EXPECT_EQ(storage.statistics(b)[2].losses, 1);
    storage.refundUnsettled();
    for (int64_t id : {a, b}) expectLedgerWhole(id);

    const int64_t today = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count() / 86400;
    std::vector<RankRow> coinsToday = storage.ranking(1, today * 86400, 50);
    ASSERT_EQ(coinsToday.size(), 2u);
    EXPECT_EQ(coinsToday[0].userId, a);
    EXPECT_EQ(coinsToday[0].score, 1000);
    EXPECT_EQ(coinsToday[0].rank, 1);
    EXPECT_EQ(storage.rankOf(b, 1, today * 86400).rank, 2);
    EXPECT_EQ(storage.rankOf(c, 3, weekOf(today) * 86400).rank, 0);  // no duel: unranked
    EXPECT_EQ(storage.ranking(3, weekOf(today) * 86400, 50)[0].score, 1);
    EXPECT_TRUE(storage.ranking(1, (today + 1) * 86400, 50).empty());  // another day's board
}

// Rematches take stakes again under the game's id: each round's stake, payout and refund is a
// ledger row of its own round, and the unique key on (game, player, reason, round) lets none in twice.
TEST_P(StorageTest, EachRoundOfAGamePaysOnceUnderTheLedgersUniqueKey) {
    int64_t a = newPlayer("a"), b = newPlayer("b");
    std::vector<int64_t> balances;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(storage.takeStakes(40, {a, b}, 100, balances)) << round;
        DuelSettlement s{40, {a, 100, 200, 5, 1, true, false, false}, {b, -100, 0, 5, 0, false, true, false}, 0};
        ASSERT_TRUE(storage.settleDuel(s)) << round;
        EXPECT_FALSE(storage.settleDuel(s)) << round;  // settled: the retry finds nothing held
    }
    ASSERT_TRUE(storage.takeStakes(40, {a, b}, 100, balances));  // a fourth round the server died in
    EXPECT_EQ(storage.refundUnsettled().size(), 2u);
    EXPECT_EQ(storage.player(a)->coin, 5300);
    EXPECT_EQ(storage.player(b)->coin, 4700);
    for (int64_t id : {a, b}) expectLedgerWhole(id);
}

TEST_P(StorageTest, ExperienceRaisesTheLevel) {
    struct Case {
        int64_t experience;
        int level;
    } cases[] = {{0, 1}, {99, 1}, {100, 2}, {250, 3}, {100000, 99}, {-5, 1}};
    for (const Case& c : cases) EXPECT_EQ(levelForExperience(c.experience), c.level) << c.experience;
}

TEST_P(StorageTest, RewardsAreClaimedOncePerOffer) {
    int64_t id = newPlayer("a");
    EXPECT_TRUE(storage.claimReward(id, 2, 100, 1, 500).ok);
    EXPECT_FALSE(storage.claimReward(id, 2, 100, 1, 500).ok);
    EXPECT_TRUE(storage.claimReward(id, 2, 101, 1, 500).ok);  // a new day, a new offer
    EXPECT_EQ(storage.rewardClaims(id, 2, 100), 1);
    EXPECT_EQ(storage.player(id)->coin, 6000);
    expectLedgerWhole(id);
}

TEST_P(StorageTest, InvitedFriendsAreRewardedOnceAndCappedPerDay) {
    int64_t id = newPlayer("a");
    EXPECT_EQ(storage.rewardInvitedFriends(id, {"Ann", "Bo", "Ann"}, 10, 3, 100), 200);
    EXPECT_EQ(storage.rewardInvitedFriends(id, {"Bo", "Cy", "Di", "Ed"}, 10, 3, 100), 100);  // cap of 3 a day
    EXPECT_EQ(storage.rewardInvitedFriends(id, {"Di", "Ann"}, 11, 3, 100), 100);            // Ann was invited before
    EXPECT_EQ(storage.player(id)->coin, 5400);
    expectLedgerWhole(id);
}

TEST_P(StorageTest, MissionResultAndRewardGoTogether) {
    int64_t id = newPlayer("a");
    for (int64_t game : {3, 4})
        ASSERT_EQ(storage.startMission(id, game, 0, 1, 10).outcome, MissionStart::Outcome::Started);
    EXPECT_EQ(storage.finishMission(id, 3, true, 2000).balance, 7000);
    EXPECT_EQ(storage.finishMission(id, 4, false, 2000).balance, 7000);
    EXPECT_EQ(storage.statistics(id)[1].wins, 1);
    EXPECT_EQ(storage.statistics(id)[1].losses, 1);
    EXPECT_NE(storage.newGameId(1), storage.newGameId(1));
    expectLedgerWhole(id);
}

// A reward is paid only for a start the database holds: not for a mission never started (its
// start lost with a batch), nor twice, nor after its fee was given back.
TEST_P(StorageTest, AMissionPaysOnlyForAStartItStillHolds) {
    int64_t id = newPlayer("a");
    struct Case {
        const char* what;
        bool started;
        bool givenBack;
        bool finishedBefore;
    } cases[] = {
        {"never started", false, false, false},
        {"already finished", true, false, true},
        {"fee given back", true, true, false},
    };
    int64_t game = 40;
    for (const Case& c : cases) {
        ++game;
        if (c.started) {
            ASSERT_EQ(storage.startMission(id, game, 500, 1, 100).outcome, MissionStart::Outcome::Started) << c.what;
        }
        if (c.givenBack) storage.refundUnsettled();
        if (c.finishedBefore) {
            ASSERT_TRUE(storage.finishMission(id, game, true, 2000).ok) << c.what;
        }
        const int64_t before = storage.player(id)->coin;
        const int wins = storage.statistics(id)[1].wins;
        CoinChange again = storage.finishMission(id, game, true, 2000);
        EXPECT_FALSE(again.ok) << c.what;
        EXPECT_EQ(storage.player(id)->coin, before) << c.what;
        EXPECT_EQ(storage.statistics(id)[1].wins, wins) << c.what;
        expectLedgerWhole(id);
    }
}

namespace {

void execOn(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Overwrites the last page with garbage: opening and migrating read nothing from it.
void damagePages(const std::string& path) {
    const auto size = std::filesystem::file_size(path);
    FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::string garbage(4096, '\x5a');
    std::fseek(file, static_cast<long>(size) - 4096, SEEK_SET);
    std::fwrite(garbage.data(), 1, garbage.size(), file);
    std::fclose(file);
}

}  // namespace

// A database the server cannot serve is refused when it is opened, with the path and the reason,
// not found by a commit in play.
TEST(SqliteStorageFile, ADatabaseWithDamagedPagesOrANewerSchemaIsRefusedAtOpen) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        const char* reason;
    } cases[] = {
        {"newer schema", [](const std::string& path) {
             execOn(path, "INSERT INTO schema_version(version, applied_at) VALUES(99, 0)");
         }, "schema version 99 is newer than this server knows"},
        {"damaged pages", damagePages, "damaged"},
    };
    for (const Case& c : cases) {
        std::string path = tempDatabasePath("qv-refused");
        {
            SqliteStorage storage(path);
            for (int i = 0; i < 200; ++i) storage.loginPlayer(1, "device-" + std::to_string(i), "", 5000, "1");
        }
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
        c.spoil(path);
        try {
            SqliteStorage reopened(path);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << c.what << ": " << error.what();
        }
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
}

// A database reopened: on each backend, a file or database of the test's own.
class ReopenedStorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override { removeDatabase(database); }
    std::string database;
};

INSTANTIATE_TEST_SUITE_P(Backends, ReopenedStorageTest, ::testing::Values("sqlite", "postgresql"), backendName);

// A run that died mid-game leaves coins held; the next start gives each back once.
TEST_P(ReopenedStorageTest, CoinsHeldByGamesThatNeverSettledAreGivenBackOnceAfterACrash) {
    database = testDatabase(GetParam(), "qv-recovery");
    int64_t a = 0, b = 0, c = 0;
    {
        std::unique_ptr<DatabaseStorage> opened = openDatabaseStorage(database);
        DatabaseStorage& storage = *opened;
        a = storage.loginPlayer(1, "a", "", 5000, "1").id;
        b = storage.loginPlayer(1, "b", "", 5000, "1").id;
        c = storage.loginPlayer(1, "c", "", 5000, "1").id;
        std::vector<int64_t> balances;
        // Settled duel: nothing to give back.
        ASSERT_TRUE(storage.takeStakes(10, {a, b}, 1000, balances));
        DuelSettlement settled{10, {a, 1000, 2000, 30, 5, true, false, false}, {b, -1000, 0, 10, 0, false, true, false}, 0};
        ASSERT_TRUE(storage.settleDuel(settled));
        // Unsettled duel, unsettled mission, and a finished mission.
        ASSERT_TRUE(storage.takeStakes(11, {a, b}, 1000, balances));
        EXPECT_EQ(storage.startMission(c, 12, 500, 100, 1).outcome, MissionStart::Outcome::Started);
        EXPECT_EQ(storage.startMission(a, 13, 500, 100, 1).outcome, MissionStart::Outcome::Started);
        storage.finishMission(a, 13, false, 0);
        EXPECT_EQ(storage.heldCoins().size(), 3u);
        // The database is left as SIGKILL leaves it: no settlement ran.
    }
    std::unique_ptr<DatabaseStorage> opened = openDatabaseStorage(database);
    DatabaseStorage& reopened = *opened;
    std::vector<HeldCoins> given = reopened.refundUnsettled();
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[0].gameId, 11);
    EXPECT_EQ(given[0].amount, 1000);
    EXPECT_EQ(given[2].gameId, 12);
    EXPECT_EQ(given[2].kind, HeldKind::MissionFee);
    EXPECT_EQ(reopened.player(a)->coin, 5000 + 1000 - 500);
    EXPECT_EQ(reopened.player(b)->coin, 4000);
    EXPECT_EQ(reopened.player(c)->coin, 5000);
    for (int64_t id : {a, b, c}) EXPECT_EQ(reopened.ledgerSum(id), reopened.player(id)->coin) << id;
    // The given-back mission no longer uses up the day; the finished one does.
    EXPECT_EQ(reopened.missionsStarted(c, 100), 0);
    EXPECT_EQ(reopened.missionsStarted(a, 100), 1);
    EXPECT_TRUE(reopened.refundUnsettled().empty());
    EXPECT_TRUE(reopened.heldCoins().empty());
}

// A database from before coins were held: its unsettled duel stakes are found from the ledger.
TEST(SqliteStorageFile, StakesLeftUnsettledBeforeTheUpgradeAreHeldAndGivenBack) {
    std::string path = tempDatabasePath("qv-upgrade");
    int64_t a = 0, b = 0;
    {
        SqliteStorage storage(path);
        a = storage.loginPlayer(1, "a", "", 5000, "1").id;
        b = storage.loginPlayer(1, "b", "", 5000, "1").id;
        std::vector<int64_t> balances;
        ASSERT_TRUE(storage.takeStakes(20, {a, b}, 700, balances));  // round 1, settled as a draw
        DuelSettlement draw{20, {a, 0, 700, 15, 0, false, false, false}, {b, 0, 700, 15, 0, false, false, false}, 0};
        ASSERT_TRUE(storage.settleDuel(draw));
        ASSERT_TRUE(storage.takeStakes(20, {a, b}, 700, balances));  // round 2 of the same game, never settled
    }
    {
        // Back to schema 3, as the old server left it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP INDEX ledger_once; ALTER TABLE ledger DROP COLUMN round; "
                               "DROP TABLE rank_days; DROP TABLE rank_weeks; "
                               "DROP TABLE store_purchases; DROP TABLE held_coins; DROP TABLE mission_starts; "
                               "DELETE FROM schema_version WHERE version >= 4",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    SqliteStorage upgraded(path);
    std::vector<HeldCoins> given = upgraded.refundUnsettled();
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0].amount, 700);
    EXPECT_EQ(upgraded.player(a)->coin, 5000);
    EXPECT_EQ(upgraded.player(b)->coin, 5000);
    // The settled round is on this week's board from the duels recorded before the upgrade.
    const int64_t today = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count() / 86400;
    std::vector<RankRow> week = upgraded.ranking(3, weekOf(today) * 86400, 50);
    ASSERT_EQ(week.size(), 2u);
    EXPECT_EQ(week[0].userId, a);
    EXPECT_EQ(week[1].score, 1);
    EXPECT_EQ(upgraded.rankOf(b, 3, weekOf(today) * 86400).rank, 2);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

TEST_P(StorageTest, AMissionStartIsRefusedWholeForWantOfCoinsOrOverTheDailyCap) {
    int64_t id = newPlayer("m", 600);
    struct Case {
        const char* what;
        int64_t fee;
        int64_t day;
        MissionStart::Outcome outcome;
        int64_t balance;
    } cases[] = {
        {"first of the day", 500, 7, MissionStart::Outcome::Started, 100},
        {"over the cap of 1", 0, 7, MissionStart::Outcome::DailyCapReached, 100},
        {"next day, too poor", 500, 8, MissionStart::Outcome::NotEnoughCoins, 100},
        {"next day, free", 0, 8, MissionStart::Outcome::Started, 100},
    };
    int64_t game = 1;
    for (const Case& c : cases) {
        MissionStart start = storage.startMission(id, game++, c.fee, c.day, 1);
        EXPECT_EQ(start.outcome, c.outcome) << c.what;
        EXPECT_EQ(storage.player(id)->coin, c.balance) << c.what;
    }
    EXPECT_EQ(storage.missionsStarted(id, 7), 1);
    EXPECT_EQ(storage.missionsStarted(id, 8), 1);
    EXPECT_EQ(storage.startMission(999, game, 0, 9, 1).outcome, MissionStart::Outcome::UnknownPlayer);
    expectLedgerWhole(id);
}

namespace {

std::uintmax_t fileSize(const std::string& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

}  // namespace

// Duels written at a stress pace by a process that is then SIGKILLed: the checkpoints copy the log
// into the database file as it goes, so the log never holds more than a few checkpoints' worth of
// writes and what the next start must read back is small; the reopened books are whole.
TEST(SqliteStorageFile, TheLogStaysBoundedUnderWritesAndLittleIsLeftToReplayAfterAKill) {
    const std::string path = tempDatabasePath("qv-checkpoint");
    constexpr int PLAYERS = 40, DUELS = 1500;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        std::uintmax_t largestLog = 0;
        uint64_t checkpoints = 0;
        {
            SqliteStorage storage(path);
            std::vector<int64_t> ids;
            for (int i = 0; i < PLAYERS; ++i) ids.push_back(storage.loginPlayer(1, "p" + std::to_string(i), "", 5000, "1").id);
            std::vector<int64_t> balances;
            for (int duel = 1; duel <= DUELS; ++duel) {
                int64_t a = ids[duel % PLAYERS], b = ids[(duel * 7 + 1) % PLAYERS];
                if (a == b) continue;
                storage.takeStakes(duel, {a, b}, 10, balances);
                storage.settleDuel({duel, {a, 10, 20, 5, 3, true, false, false}, {b, -10, 0, 5, 1, false, true, false}, 0});
                if (duel % 25 == 0) largestLog = std::max(largestLog, fileSize(path + "-wal"));
                // The server's storage thread commits every few milliseconds, not back to back.
                if (duel % 5 == 0) usleep(500);
            }
            checkpoints = storage.completeCheckpoints();
            const std::string line = std::to_string(largestLog) + " " + std::to_string(checkpoints) + "\n";
            if (write(report[1], line.data(), line.size()) < 0) _exit(3);
            // Killed with the connections open, as a crash leaves them.
            raise(SIGKILL);
        }
        _exit(2);
    }
    close(report[1]);
    char text[64] = {};
    ssize_t got = read(report[0], text, sizeof text - 1);
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_GT(got, 0);
    unsigned long long largestLog = 0, checkpoints = 0;
    ASSERT_EQ(std::sscanf(text, "%llu %llu", &largestLog, &checkpoints), 2);
    std::printf("largest log %llu bytes, %llu complete checkpoints, database %ju bytes, log left %ju bytes\n",
                largestLog, checkpoints, fileSize(path), fileSize(path + "-wal"));
    EXPECT_GT(checkpoints, 0u);
    // The duels write about 100 MB of log pages at several times the server's stress pace: the
    // file takes them in, the log stays at a few checkpoints' worth and is cut back once copied.
    EXPECT_GT(fileSize(path), 256u * 1024u);
    EXPECT_LT(largestLog, 40u << 20);
    EXPECT_LT(fileSize(path + "-wal"), 40u << 20);
    {
        SqliteStorage reopened(path);
        for (int64_t id = 1; id <= PLAYERS; ++id) EXPECT_EQ(reopened.ledgerSum(id), reopened.player(id)->coin) << id;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// Every player's own rank is their place on the board read whole, for both boards, among ties of
// score and of plays: counted live at the top, and from the snapshot of the board's order below
// the live ranks.
TEST_P(ReopenedStorageTest, OwnRanksMatchTheBoardAboveAndBelowTheLiveRanks) {
    database = testDatabase(GetParam(), "qv-ranks");
    {
        StorageTiming timing;
        timing.rankSnapshotEvery = std::chrono::milliseconds(10);
        std::unique_ptr<DatabaseStorage> opened = openDatabaseStorage(database, timing);
        DatabaseStorage& storage = *opened;
        constexpr int PLAYERS = RankSnapshot::LIVE_RANKS + 300;
        std::vector<int64_t> ids;
        for (int i = 0; i < PLAYERS; ++i) ids.push_back(storage.loginPlayer(1, "r" + std::to_string(i), "", 5000, "1").id);
        std::mt19937 random(7);
        std::vector<int64_t> balances;
        ASSERT_TRUE(storage.runBatch([&] {
            for (int duel = 1; duel <= PLAYERS; ++duel) {
                int64_t a = ids[random() % PLAYERS], b = ids[random() % PLAYERS];
                if (a == b) continue;
                storage.takeStakes(duel, {a, b}, 100, balances);
                // Few distinct scores: long runs of ties of coins and of plays.
                int64_t won = 100 * static_cast<int64_t>(random() % 3);
                storage.settleDuel({duel, {a, won, 100 + won, 5, 3, won > 0, won == 0, false},
                                    {b, -won, 100 - won, 5, 1, false, won > 0, false}, 0});
            }
        }));
        const uint64_t before = storage.rankSnapshots();
        for (int wait = 0; wait < 500 && storage.rankSnapshots() < before + 4; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(storage.rankSnapshots(), before + 4);
        const int64_t today = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch()).count() / 86400;
        for (auto [kind, since] : {std::pair<int, int64_t>{1, today * 86400}, {3, weekOf(today) * 86400}}) {
            std::vector<RankRow> board = storage.ranking(kind, since, PLAYERS);
            ASSERT_GT(board.size(), static_cast<size_t>(RankSnapshot::LIVE_RANKS)) << kind;
            int mismatches = 0;
            for (const RankRow& expected : board) {
                RankRow own = storage.rankOf(expected.userId, kind, since);
                if (own.rank != expected.rank || own.score != expected.score || own.playCount != expected.playCount)
                    ++mismatches;
            }
            EXPECT_EQ(mismatches, 0) << "board " << kind << " of " << board.size();
        }
    }
}
