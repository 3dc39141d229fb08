// The storage thread behind the game loop, on a real database file: the books it leaves are the
// ones direct calls leave, replies run only once the changes before them are committed, and a
// change the database refuses undoes only itself.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstddef>
#include <asio.hpp>

#include <filesystem>
#include <future>
#include <random>
#include <thread>

#include "TempDatabase.h"
#include "server/storage/BatchedStorage.h"

using namespace server;

namespace {

int64_t countOf(const std::string& path, const std::string& sql) {
    // A connection of its own: sees only what is committed.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// The SQLite backend with a cap on the changes of one batch, as the PostgreSQL backend has.
class CappedSqliteStorage : public SqliteStorage {
public:
    CappedSqliteStorage(const std::string& path, size_t cap) : SqliteStorage(path), cap_(cap) {}
    size_t maxBatchChanges() const override { return cap_; }

private:
    size_t cap_;
};

// A game loop of its own (a real thread running an io_context) with the batched storage on it.
class BatchedStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = tempDatabasePath("qv-batched");
        open();
    }
    void TearDown() override {
        close();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
    }
    void open() {
        database = std::make_unique<CappedSqliteStorage>(path, batchCap);
        loop = std::make_unique<asio::io_context>(1);
        work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(loop->get_executor());
        thread = std::thread([this] { loop->run(); });
        batched = std::make_unique<BatchedStorage>(
            *database, [this](std::function<void()> task) { asio::post(*loop, std::move(task)); });
    }
    void close() {
        if (!batched)
            return;
        batched->drain();
        onLoop([] {});
        work.reset();
        loop->stop();
        thread.join();
        batched.reset();
        loop.reset();
        database.reset();
    }
    // Runs `task` on the game loop and waits for it.
    void onLoop(const std::function<void()>& task) {
        std::promise<void> done;
        asio::post(*loop, [&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }
    // Every change committed and its report handled.
    void settle() {
        batched->drain();
        onLoop([] {});
    }

    std::string path;
    size_t batchCap = SIZE_MAX;
    std::unique_ptr<SqliteStorage> database;
    std::unique_ptr<asio::io_context> loop;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::unique_ptr<BatchedStorage> batched;
};

DuelSettlement settlementOf(int64_t gameId, int64_t a, int64_t b, int winner, int64_t stake) {
    DuelSettlement s;
    s.gameId = gameId;
    DuelSide* sides[2] = {&s.a, &s.b};
    for (int i = 0; i < 2; ++i) {
        DuelSide& side = *sides[i];
        side.playerId = i == 0 ? a : b;
        side.won = winner == i;
        side.lost = winner == 1 - i;
        side.coinChange = side.won ? stake : side.lost ? -stake : 0;
        side.payout = side.won ? 2 * stake : side.lost ? 0 : stake;
        side.experience = side.won ? 30 : side.lost ? 10 : 15;
        side.points = 5 * i;
    }
    return s;
}

}  // namespace

TEST_F(BatchedStorageTest, DuelRoundsLeaveTheBooksThatDirectCallsLeave) {
    SqliteStorage direct(":memory:");
    std::vector<int64_t> ids;
    onLoop([&] {
        for (int i = 0; i < 6; ++i) {
            ids.push_back(batched->loginPlayer(1, "p" + std::to_string(i), "", 3000, "2").id);
            direct.loginPlayer(1, "p" + std::to_string(i), "", 3000, "2");
        }
    });
    std::mt19937 random(7);
    int refused = 0;
    // Rounds between random pairs with random winners until some cannot pay: both sides must
    // refuse the same stakes and end with the same balances, experience and levels.
    for (int round = 0; round < 300; ++round) {
        int64_t a = ids[random() % ids.size()], b = ids[random() % ids.size()];
        if (a == b)
            continue;
        int winner = static_cast<int>(random() % 3) - 1;
        onLoop([&] {
            int64_t gameId = batched->newGameId(1);
            EXPECT_EQ(direct.newGameId(1), gameId);
            std::vector<int64_t> mine, theirs;
            bool staked = batched->takeStakes(gameId, {a, b}, 700, mine);
            ASSERT_EQ(staked, direct.takeStakes(gameId, {a, b}, 700, theirs)) << "round " << round;
            if (!staked)
                return void(++refused);
            EXPECT_EQ(mine, theirs);
            EXPECT_TRUE(batched->settleDuel(settlementOf(gameId, a, b, winner, 700)));
            direct.settleDuel(settlementOf(gameId, a, b, winner, 700));
        });
    }
    EXPECT_GT(refused, 0);
    settle();
    for (int64_t id : ids) {
        std::optional<PlayerRecord> cached;
        onLoop([&] { cached = batched->player(id); });
        std::optional<PlayerRecord> stored = database->player(id), expected = direct.player(id);
        ASSERT_TRUE(cached && stored && expected);
        for (const PlayerRecord* record : {&*cached, &*stored}) {
            EXPECT_EQ(record->coin, expected->coin) << "player " << id;
            EXPECT_EQ(record->experience, expected->experience) << "player " << id;
            EXPECT_EQ(record->level, expected->level) << "player " << id;
        }
        EXPECT_EQ(database->ledgerSum(id), stored->coin);
    }
    EXPECT_TRUE(database->heldCoins().empty());
}

TEST_F(BatchedStorageTest, AReplyWaitsOnlyForTheCommitOfItsPlayersChangesAndKeepsItsConnectionsOrder) {
    int64_t a = 0, b = 0, c = 0;
    onLoop([&] {
        a = batched->loginPlayer(1, "a", "", 5000, "1").id;
        b = batched->loginPlayer(1, "b", "", 5000, "1").id;
        c = batched->loginPlayer(1, "c", "", 5000, "1").id;
    });
    settle();
    const int first = 1, second = 2, third = 3;  // three connections
    std::vector<std::string> order;
    std::promise<void> replied;
    int64_t stakesSeen = -1, gameId = 0;
    onLoop([&] {
        // Nothing queued: the reply goes at once.
        batched->afterCommit(&first, a, [&] { order.push_back("a before"); });
        EXPECT_EQ(order.size(), 1u);
        gameId = batched->newGameId(1);
        std::vector<int64_t> balances;
        ASSERT_TRUE(batched->takeStakes(gameId, {a, b}, 100, balances));
        EXPECT_EQ(balances, (std::vector<int64_t>{4900, 4900}));
        batched->afterCommit(&first, a, [&] {
            order.push_back("a stakes");
            stakesSeen = countOf(path, "SELECT COUNT(*) FROM held_coins WHERE game_id = " + std::to_string(gameId));
        });
        // Nothing of c is pending: c's reply does not wait for a's and b's stakes...
        batched->afterCommit(&second, c, [&] { order.push_back("c"); });
        EXPECT_EQ(order.size(), 2u);
        // ...unless it follows a held reply on the same connection.
        batched->afterCommit(&first, c, [&] { order.push_back("c after a"); });
        // Before a login (no player) a reply waits for everything queued.
        batched->afterCommit(&third, 0, [&] {
            order.push_back("anonymous");
            replied.set_value();
        });
        EXPECT_EQ(order.size(), 2u);
    });
    replied.get_future().wait();
    EXPECT_EQ(order, (std::vector<std::string>{"a before", "c", "a stakes", "c after a", "anonymous"}));
    EXPECT_EQ(stakesSeen, 2) << "the reply ran before its stakes were committed";

    // A new account's login reply waits for the account to be committed.
    std::promise<int64_t> accounts;
    onLoop([&] {
        int64_t fresh = batched->loginPlayer(1, "fresh", "", 5000, "1").id;
        batched->afterCommit(&third, fresh, [&] { accounts.set_value(countOf(path, "SELECT COUNT(*) FROM players")); });
    });
    EXPECT_EQ(accounts.get_future().get(), 4);
}

TEST_F(BatchedStorageTest, GameIdsStayUniqueAcrossRestarts) {
    int64_t first = 0, last = 0;
    onLoop([&] {
        first = batched->newGameId(1);
        for (int i = 0; i < 5; ++i)
            last = batched->newGameId(2);
    });
    EXPECT_EQ(last, first + 5);
    close();
    open();
    int64_t next = 0;
    onLoop([&] { next = batched->newGameId(1); });
    EXPECT_EQ(next, last + 1);
    settle();
    EXPECT_EQ(countOf(path, "SELECT COUNT(*) FROM games"), 7);
    EXPECT_GT(database->newGameId(1), next);
}

TEST_F(BatchedStorageTest, AChangeTheDatabaseRefusesUndoesOnlyItselfAndThePlayerIsReadAgain) {
    int64_t a = 0, b = 0, c = 0, d = 0;
    onLoop([&] {
        a = batched->loginPlayer(1, "a", "", 1000, "1").id;
        b = batched->loginPlayer(1, "b", "", 1000, "1").id;
        c = batched->loginPlayer(1, "c", "", 1000, "1").id;
        d = batched->loginPlayer(1, "d", "", 1000, "1").id;
    });
    settle();
    // Coins spent behind the game loop's back (another connection to the same file): its copy
    // still says 1000.
    {
        SqliteStorage other(path);
        ASSERT_TRUE(other.changeCoins(a, -950, "test", 0).ok);
    }
    int64_t refusedGame = 0, keptGame = 0;
    onLoop([&] {
        std::vector<int64_t> balances;
        refusedGame = batched->newGameId(1);
        EXPECT_TRUE(batched->takeStakes(refusedGame, {a, b}, 500, balances));
        keptGame = batched->newGameId(1);
        EXPECT_TRUE(batched->takeStakes(keptGame, {c, d}, 500, balances));
        // The refused round's settlement finds no stake held and pays nothing.
        batched->settleDuel(settlementOf(refusedGame, a, b, 0, 500));
    });
    settle();
    std::optional<PlayerRecord> readAgain;
    onLoop([&] { readAgain = batched->player(a); });
    ASSERT_TRUE(readAgain);
    EXPECT_EQ(readAgain->coin, 50);
    EXPECT_EQ(database->player(b)->coin, 1000);
    EXPECT_EQ(database->player(c)->coin, 500);
    EXPECT_EQ(database->player(d)->coin, 500);
    for (int64_t id : {a, b, c, d})
        EXPECT_EQ(database->ledgerSum(id), database->player(id)->coin);
    std::vector<HeldCoins> held = database->heldCoins();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].gameId, keptGame);
}

namespace {

// While it lives, every write of this process past the first 4 kB of a file fails (EFBIG, as
// on a full disk): a commit fails at once, without the busy wait of a locked database.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{4096, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace

TEST_F(BatchedStorageTest, ABatchTheDiskCannotTakeFailsItsRepliesAndIsReadAgainOnceTheDiskWorks) {
    int64_t a = 0, b = 0, c = 0;
    onLoop([&] {
        a = batched->loginPlayer(1, "a", "", 1000, "1").id;
        b = batched->loginPlayer(1, "b", "", 1000, "1").id;
        c = batched->loginPlayer(1, "c", "", 1000, "1").id;
    });
    settle();
    std::vector<std::vector<int64_t>> losses;
    onLoop([&] { batched->setLossListener([&](const std::vector<int64_t>& players) { losses.push_back(players); }); });
    const int first = 1, second = 2;  // two connections
    std::vector<std::string> replies;
    int64_t gameId = 0;
    bool threw = false;
    {
        FullDisk full;
        onLoop([&] {
            gameId = batched->newGameId(1);
            std::vector<int64_t> balances;
            ASSERT_TRUE(batched->takeStakes(gameId, {a, b}, 100, balances));
            batched->afterCommit(&first, a, [&] { replies.push_back("a stakes"); });
            batched->afterCommit(&first, c, [&] { replies.push_back("c after a"); });
            batched->afterCommit(&second, c, [&] { replies.push_back("c"); });
            try {
                batched->changeCoins(c, 5, "test", 0);
            } catch (const StorageLost&) {
                threw = true;
            }
        });
    }
    EXPECT_TRUE(threw) << "a waited change whose batch was lost reported success";
    // The stakes were lost: the reply telling them is dropped with what follows it on its
    // connection, and the players are reported; c's other connection hears its reply.
    EXPECT_EQ(replies, (std::vector<std::string>{"c"}));
    // The storage thread may have taken the stakes into a batch of their own before the waited
    // change came: then two lost batches are reported, which together name the three players.
    ASSERT_GE(losses.size(), 1u);
    ASSERT_LE(losses.size(), 2u);
    std::vector<int64_t> lost;
    for (const auto& players : losses)
        lost.insert(lost.end(), players.begin(), players.end());
    std::sort(lost.begin(), lost.end());
    EXPECT_EQ(lost, (std::vector<int64_t>{a, b, c}));

    // The disk works again: the players are read from the database, whose books are whole, and
    // the game id handed out has its row.
    onLoop([&] {
        EXPECT_EQ(batched->player(a)->coin, 1000);
        EXPECT_EQ(batched->changeCoins(c, 5, "test", 0).balance, 1005);
        std::vector<int64_t> balances;
        EXPECT_TRUE(batched->takeStakes(batched->newGameId(1), {a, b}, 100, balances));
    });
    settle();
    EXPECT_EQ(countOf(path, "SELECT COUNT(*) FROM games WHERE id = " + std::to_string(gameId)), 1);
    EXPECT_EQ(countOf(path, "SELECT COUNT(*) FROM held_coins WHERE game_id = " + std::to_string(gameId)), 0);
    for (int64_t id : {a, b, c})
        EXPECT_EQ(database->ledgerSum(id), database->player(id)->coin);
    EXPECT_EQ(database->player(a)->coin, 900);
}

// The storage thread loses a batch while the game loop is busy; the game loop's next waited
// call commits before it has heard of the loss: the reply waiting for the lost change must still
// not be sent.
TEST_F(BatchedStorageTest, ALostBatchIsHeardBeforeALaterCommitReleasesTheRepliesWaitingForIt) {
    int64_t a = 0, b = 0, c = 0;
    onLoop([&] {
        a = batched->loginPlayer(1, "a", "", 1000, "1").id;
        b = batched->loginPlayer(1, "b", "", 1000, "1").id;
        c = batched->loginPlayer(1, "c", "", 1000, "1").id;
    });
    settle();
    std::vector<std::vector<int64_t>> losses;
    const int connection = 1;
    std::vector<std::string> replies;
    onLoop([&] {
        batched->setLossListener([&](const std::vector<int64_t>& players) { losses.push_back(players); });
        const uint64_t before = batched->batchesCommitted();
        {
            FullDisk full;
            std::vector<int64_t> balances;
            // One change alone (no new game id before it), so that the storage thread's one
            // batch holds it.
            ASSERT_TRUE(batched->takeStakes(900, {a, b}, 100, balances));
            batched->afterCommit(&connection, a, [&] { replies.push_back("a stakes"); });
            // The storage thread takes the stakes and fails to commit them; its report waits
            // behind this task.
            for (int i = 0; i < 5000 && batched->batchesCommitted() == before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_GT(batched->batchesCommitted(), before);
        }
        EXPECT_EQ(batched->changeCoins(c, 5, "test", 0).balance, 1005);
        EXPECT_TRUE(replies.empty()) << "a reply told stakes the database lost";
    });
    settle();
    EXPECT_TRUE(replies.empty());
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0], (std::vector<int64_t>{a, b}));
    EXPECT_EQ(database->player(a)->coin, 1000);
}

// A backend that takes at most a few changes a batch: what is queued beyond goes in the batches
// that follow at once, every change is committed, and each reply runs after its commit (seen from
// a connection of its own), in order.
TEST_F(BatchedStorageTest, ABatchCapSplitsTheQueueAndKeepsTheOrderOfCommitsAndReplies) {
    close();
    batchCap = 4;
    open();
    std::vector<int64_t> ids;
    onLoop([&] {
        for (int i = 0; i < 4; ++i) ids.push_back(batched->loginPlayer(1, "cap" + std::to_string(i), "", 100000, "2").id);
    });
    settle();
    const uint64_t before = batched->batchesCommitted();
    std::vector<int> replies;
    std::vector<int64_t> payoutsSeen;
    onLoop([&] {
        for (int duel = 0; duel < 20; ++duel) {
            const int64_t a = ids[duel % 2], b = ids[2 + duel % 2];
            const int64_t gameId = batched->newGameId(1);
            std::vector<int64_t> balances;
            ASSERT_TRUE(batched->takeStakes(gameId, {a, b}, 100, balances));
            batched->settleDuel(settlementOf(gameId, a, b, 0, 100));
            const void* connection = &ids[duel % 2];
            batched->afterCommit(connection, a, [&, duel, a] {
                replies.push_back(duel);
                // Payouts only ever add up (later stakes may be in already, so not the balance).
                payoutsSeen.push_back(countOf(path, "SELECT COUNT(*) FROM ledger WHERE reason = 'duel-payout' AND player_id = " +
                                                        std::to_string(a)));
            });
        }
    });
    settle();
    // 60 changes at 4 a batch.
    EXPECT_GE(batched->batchesCommitted() - before, 15u);
    ASSERT_EQ(replies.size(), 20u);
    for (int duel = 0; duel < 20; ++duel) {
        EXPECT_EQ(replies[duel], duel);
        EXPECT_GE(payoutsSeen[duel], duel / 2 + 1) << "the reply of duel " << duel << " ran before its commit";
    }
    EXPECT_EQ(database->player(ids[0])->coin, 100000 + 100 * 10);
    for (int64_t id : ids) EXPECT_EQ(database->ledgerSum(id), database->player(id)->coin) << id;
}
