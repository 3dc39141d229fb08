// The SQLite backend of Storage: one database file in the data folder, WAL journal, numbered
// schema migrations recorded in schema_version. One connection guarded by a mutex, because the
// game loop and the web service's push registration both write.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/storage/Storage.h"

struct sqlite3;

namespace server {

class StatementCache;

class SqliteStorage : public Storage {
public:
    // Opens (creating when missing) the database at `path` (":memory:" works) and migrates it.
    // Throws std::runtime_error when the file cannot be opened or migrated, has damaged pages or
    // was written by a newer schema.
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    int schemaVersion();
    // The sum of every ledger row of a player; equals the balance when the ledger is whole.
    int64_t ledgerSum(int64_t playerId);
    // The user name a push token was registered for.
    std::optional<std::string> pushTokenOwner(const std::string& regId);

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
    // Coins games hold now (nothing after a clean stop or a start-up's recovery).
    std::vector<HeldCoins> heldCoins();
    int64_t newGameId(int kind) override;
    // The highest game id ever handed out (0 for none).
    int64_t lastGameId();
    // Records a game under an id chosen by the caller (above lastGameId()).
    void recordGame(int64_t id, int kind);
    // Runs `changes` (calls of this object) in one transaction, each change that has a
    // transaction of its own as a savepoint inside it; false when the commit failed and nothing
    // of the batch was kept. Rethrows what `changes` throws, after rolling back.
    bool runBatch(const std::function<void()>& changes);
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
    void checkpointLoop(std::string path);
    // Inside an open transaction: applies one coin change with its ledger row.
    CoinChange applyCoinChange(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId, int64_t now);
    void addResult(int64_t playerId, GameMode mode, bool won, bool lost);
    void addExperience(int64_t playerId, int64_t experience);
    void hold(int64_t gameId, int64_t playerId, HeldKind kind, int64_t amount, int64_t day);

    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> cache_;
    std::recursive_mutex mutex_;
    // WAL checkpoints (the only writes that wait for the disk) run on their own thread and
    // connection, so that a commit on the game loop never waits for an fsync.
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
};

// Level of an account from its experience points.
int levelForExperience(int64_t experience);

}  // namespace server
