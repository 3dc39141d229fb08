// The SQLite backend of Storage: one database file in the data folder, WAL journal, numbered
// schema migrations recorded in schema_version. One connection guarded by a mutex, because the
// game loop and the web service's push registration both write.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/storage/RankSnapshot.h"
#include "server/storage/DatabaseStorage.h"

struct sqlite3;

namespace server {

class StatementCache;

class SqliteStorage : public DatabaseStorage {
public:
    // Opens (creating when missing) the database at `path` (":memory:" works) and migrates it.
    // Throws std::runtime_error when the file cannot be opened or migrated, has damaged pages or
    // was written by a newer schema.
    explicit SqliteStorage(const std::string& path) : SqliteStorage(path, StorageTiming{}) {}
    SqliteStorage(const std::string& path, StorageTiming timing);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    int schemaVersion() override;
    // Checkpoints that copied the whole log into the database file so far.
    uint64_t completeCheckpoints() const { return completeCheckpoints_.load(); }
    // Rank snapshots taken so far.
    uint64_t rankSnapshots() const override { return ranks_ ? ranks_->taken() : 0; }
    uint64_t statementsRun() const override { return statementsRun_.load(std::memory_order_relaxed); }
    int64_t ledgerSum(int64_t playerId) override;
    std::optional<std::string> pushTokenOwner(const std::string& regId) override;

    PlayerRecord loginPlayer(int loginType, const std::string& account, const std::string& name,
                             int64_t startingCoins, const std::string& avatar) override;
    std::optional<PlayerRecord> player(int64_t id) override;
    bool setAvatar(int64_t id, const std::string& avatar) override;
    CoinChange changeCoins(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId) override;
    bool takeStakes(int64_t gameId, const std::vector<int64_t>& playerIds, int64_t stake,
                    std::vector<int64_t>& balances) override;
    bool settleDuel(const DuelSettlement& settlement) override;
    MissionStart startMission(int64_t playerId, int64_t gameId, int64_t fee, int64_t day, int dailyCap) override;
    int missionsStarted(int64_t playerId, int64_t day) override;
    CoinChange finishMission(int64_t playerId, int64_t gameId, bool won, int64_t reward) override;
    std::vector<HeldCoins> refundUnsettled() override;
    std::vector<HeldCoins> heldCoins() override;
    int64_t newGameId(int kind) override;
    int64_t lastGameId() override;
    void recordGame(int64_t id, int kind) override;
    bool runBatch(const std::function<void()>& changes) override;
    std::vector<StatisticRow> statistics(int64_t playerId) override;
    std::vector<RankRow> ranking(int kind, int64_t since, int limit) override;
    RankRow rankOf(int64_t playerId, int kind, int64_t since) override;
    int rewardClaims(int64_t playerId, int kind, int64_t day) override;
    CoinChange claimReward(int64_t playerId, int kind, int64_t day, int maxClaims, int64_t coins) override;
    PurchaseGrant grantPurchase(int64_t playerId, const std::string& order, const std::string& pack,
                                int64_t coins) override;
    int64_t rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day,
                                 int dailyCap, int64_t coinsPerFriend) override;
    bool storePushToken(const std::string& name, const std::string& regId, const std::string& type) override;

private:
    // Throws when the database has damaged pages.
    void checkIntegrity();
    void migrate();
    static sqlite3* openSideConnection(const std::string& path);
    void checkpointLoop(sqlite3* db, std::chrono::milliseconds every);
    void wakeCheckpoint();
    // A whole board in its order, for the rank snapshot (on its thread, with rankDb_).
    std::vector<RankKey> scanBoard(int kind, int64_t period);
    // Inside an open transaction: applies one coin change with its ledger row.
    // `round` is the ledger row's round within its game (NEXT_ROUND: one more than the rows of
    // the same game, player and reason); CoinChange::round tells which it got.
    CoinChange applyCoinChange(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId, int64_t now,
                               int64_t round = 0);
    void addResult(int64_t playerId, GameMode mode, bool won, bool lost);
    void hold(int64_t gameId, int64_t playerId, HeldKind kind, int64_t amount, int64_t day, int64_t round = 0);

    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> cache_;
    std::recursive_mutex mutex_;
    // WAL checkpoints (the only writes that wait for the disk) run on their own thread and
    // connection, so that a commit on the game loop never waits for an fsync.
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
    bool checkpointDue_ = false;
    std::atomic<uint64_t> completeCheckpoints_{0};
    std::atomic<uint64_t> statementsRun_{0};
    // Own ranks deep on a board (database files only; in memory every rank is counted).
    sqlite3* rankDb_ = nullptr;
    std::unique_ptr<RankSnapshot> ranks_;
};



}  // namespace server
