#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "server/storage/SqliteStorage.h"

using namespace server;

namespace {

std::string databasePath(const char* name) {
    auto path = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
    return path.string();
}

class StorageTest : public ::testing::Test {
protected:
    SqliteStorage storage{":memory:"};
    int64_t newPlayer(const std::string& account, int64_t coins = 5000) {
        return storage.loginPlayer(1, account, "", coins, "3").id;
    }
    void expectLedgerWhole(int64_t id) { EXPECT_EQ(storage.ledgerSum(id), storage.player(id)->coin) << "player " << id; }
};

}  // namespace

TEST(SqliteStorageFile, MigratesOnceInWalModeAndKeepsDataAcrossReopen) {
    std::string path = databasePath("qv-storage");
    int64_t id = 0;
    {
        SqliteStorage storage(path);
        EXPECT_EQ(storage.schemaVersion(), 3);
        id = storage.loginPlayer(1, "device-1", "", 5000, "4").id;
        storage.changeCoins(id, -1200, "test", 0);
    }
    SqliteStorage reopened(path);
    EXPECT_EQ(reopened.schemaVersion(), 3);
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
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 3);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

TEST_F(StorageTest, LoginCreatesOnceAndKeepsTheAccount) {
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

TEST_F(StorageTest, InputsNeverChangeTheStatements) {
    std::string hostile = "x'); DROP TABLE players; --";
    PlayerRecord p = storage.loginPlayer(2, hostile, "Robert'); DELETE FROM ledger; --", 5000, hostile);
    EXPECT_EQ(storage.player(p.id)->account, hostile);
    EXPECT_EQ(storage.player(p.id)->name, "Robert'); DELETE FROM ledger; --");
    EXPECT_TRUE(storage.storePushToken("1'; --", "reg'\"id", "a\"b"));
    EXPECT_EQ(storage.ledgerSum(p.id), 5000);
}

TEST_F(StorageTest, CoinChangesAreLedgeredAndNeverGoNegative) {
    int64_t id = newPlayer("a", 1000);
    EXPECT_EQ(storage.changeCoins(id, -400, "fee", 0).balance, 600);
    CoinChange refused = storage.changeCoins(id, -601, "fee", 0);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(storage.player(id)->coin, 600);
    EXPECT_TRUE(storage.changeCoins(id, -600, "fee", 0).ok);
    EXPECT_FALSE(storage.changeCoins(999999, 10, "fee", 0).ok);
    expectLedgerWhole(id);
}

TEST_F(StorageTest, DuelSettlementPaysOutRecordsAndRanks) {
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

    std::vector<RankRow> coinsToday = storage.ranking(1, 0, 50);
    ASSERT_EQ(coinsToday.size(), 2u);
    EXPECT_EQ(coinsToday[0].userId, a);
    EXPECT_EQ(coinsToday[0].score, 1000);
    EXPECT_EQ(coinsToday[0].rank, 1);
    EXPECT_EQ(storage.rankOf(b, 1, 0).rank, 2);
    EXPECT_EQ(storage.rankOf(c, 3, 0).rank, 0);  // no duel: unranked
    EXPECT_EQ(storage.ranking(3, 0, 50)[0].score, 1);
    EXPECT_TRUE(storage.ranking(1, INT64_MAX, 50).empty());  // nothing since then
}

TEST_F(StorageTest, ExperienceRaisesTheLevel) {
    struct Case {
        int64_t experience;
        int level;
    } cases[] = {{0, 1}, {99, 1}, {100, 2}, {250, 3}, {100000, 99}, {-5, 1}};
    for (const Case& c : cases) EXPECT_EQ(levelForExperience(c.experience), c.level) << c.experience;
}

TEST_F(StorageTest, RewardsAreClaimedOncePerOffer) {
    int64_t id = newPlayer("a");
    EXPECT_TRUE(storage.claimReward(id, 2, 100, 1, 500).ok);
    EXPECT_FALSE(storage.claimReward(id, 2, 100, 1, 500).ok);
    EXPECT_TRUE(storage.claimReward(id, 2, 101, 1, 500).ok);  // a new day, a new offer
    EXPECT_EQ(storage.rewardClaims(id, 2, 100), 1);
    EXPECT_EQ(storage.player(id)->coin, 6000);
    expectLedgerWhole(id);
}

TEST_F(StorageTest, InvitedFriendsAreRewardedOnceAndCappedPerDay) {
    int64_t id = newPlayer("a");
    EXPECT_EQ(storage.rewardInvitedFriends(id, {"Ann", "Bo", "Ann"}, 10, 3, 100), 200);
    EXPECT_EQ(storage.rewardInvitedFriends(id, {"Bo", "Cy", "Di", "Ed"}, 10, 3, 100), 100);  // cap of 3 a day
    EXPECT_EQ(storage.rewardInvitedFriends(id, {"Di", "Ann"}, 11, 3, 100), 100);            // Ann was invited before
    EXPECT_EQ(storage.player(id)->coin, 5400);
    expectLedgerWhole(id);
}

TEST_F(StorageTest, MissionResultAndRewardGoTogether) {
    int64_t id = newPlayer("a");
    EXPECT_EQ(storage.finishMission(id, 3, true, 2000).balance, 7000);
    EXPECT_EQ(storage.finishMission(id, 4, false, 2000).balance, 7000);
    EXPECT_EQ(storage.statistics(id)[1].wins, 1);
    EXPECT_EQ(storage.statistics(id)[1].losses, 1);
    EXPECT_NE(storage.newGameId(1), storage.newGameId(1));
    expectLedgerWhole(id);
}
