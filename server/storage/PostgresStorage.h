// The PostgreSQL backend of Storage: the same tables, rules and transactions as the SQLite one,
// on a database server named by a postgresql:// connection string. One connection guarded by a
// mutex (as the SQLite backend's), statements prepared once per connection, every value a bound
// parameter; a second connection for the rank snapshot. Coin changes are single statements that
// lock the player's row, and a batch locks all its players first in id order, so batches of
// several servers on one database never deadlock.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/storage/DatabaseStorage.h"
#include "server/storage/RankSnapshot.h"

namespace server {

class PgConnection;

class PostgresStorage : public DatabaseStorage {
public:
    // Connects and migrates; throws std::runtime_error (the reason never shows the password).
    explicit PostgresStorage(const std::string& url, StorageTiming timing = {});
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

    int schemaVersion() override;
    int64_t ledgerSum(int64_t playerId) override;
    std::optional<std::string> pushTokenOwner(const std::string& regId) override;
    std::vector<HeldCoins> heldCoins() override;
    int64_t lastGameId() override;
    void recordGame(int64_t id, int kind) override;
    bool runBatch(const std::function<void()>& changes) override;
    void lockPlayers(std::vector<int64_t> playerIds) override;
    uint64_t rankSnapshots() const override { return ranks_ ? ranks_->taken() : 0; }
    uint64_t statementsRun() const override;
    // Each change is a savepoint: past 64 of them in one transaction, PostgreSQL looks up every
    // row's visibility in its subtransaction log, and a batch of hundreds gets slower per change.
    size_t maxBatchChanges() const override { return 48; }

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
    int64_t newGameId(int kind) override;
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
    void migrate();
    CoinChange applyCoinChange(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId, int64_t now,
                               int64_t round = 0);
    int64_t balanceOf(int64_t playerId, bool& known);
    void addResult(int64_t playerId, GameMode mode, bool won, bool lost);
    std::vector<RankKey> scanBoard(int kind, int64_t period);

    std::unique_ptr<PgConnection> db_;
    std::recursive_mutex mutex_;
    std::unique_ptr<PgConnection> rankDb_;  // the snapshot thread's
    std::unique_ptr<RankSnapshot> ranks_;
};

}  // namespace server
