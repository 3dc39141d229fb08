// Storage as the game loop sees it in the running server: the hot changes (a duel's stakes and
// settlement, new game ids) are answered at once from this object's copy of the players it has
// read, and their SQL runs on a storage thread of its own, which commits every change queued
// since its last commit in one transaction and reports back to the game loop. Everything else
// (logins, missions, rewards, lists) needs the database's answer: it runs on the game loop, in
// one transaction with the changes queued before it, so it sees every one of them.
//
// Replies must never tell a player something the database could still lose: the game loop hands
// each reply to afterCommit(), which holds it until every change that names the player (their
// coins, results, account) queued before it is committed. A reply depends on nothing else, so a
// verdict does not wait for other players' commits; replies to one connection keep their order.
//
// A change can be lost: refused by the database, or its whole batch rolled back (disk full, the
// database locked past the busy wait, damaged pages). The players it names are then forgotten
// (read again from the database when next needed) and reported to the loss listener before any
// held reply runs, so that the game service can close their connections instead of telling them
// what was not kept. A waited call whose batch is lost throws StorageLost. A lost game id is
// written again with the next batch, so that no ledger row names a game the database lacks.
//
// All calls but stop() are made on the game loop's thread. `toGameLoop` posts a task to it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/net/LogThrottle.h"
#include "server/storage/SqliteStorage.h"

namespace server {

// A waited call's transaction was rolled back: nothing it did was kept.
struct StorageLost : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class BatchedStorage : public Storage {
public:
    using Post = std::function<void(std::function<void()>)>;
    // Called on the game loop with the players whose changes were lost.
    using LossListener = std::function<void(const std::vector<int64_t>& players)>;

    BatchedStorage(DatabaseStorage& database, Post toGameLoop);
    ~BatchedStorage() override;
    BatchedStorage(const BatchedStorage&) = delete;
    BatchedStorage& operator=(const BatchedStorage&) = delete;

    // Runs `task` (a reply on connection `connection` to player `playerId`, 0 before a login)
    // now when the changes it depends on are committed, else after the commit that covers them;
    // a connection's replies run in the order handed in. With no player it waits for every
    // change queued so far.
    void afterCommit(const void* connection, int64_t playerId, std::function<void()> task);
    // Set before the first change.
    void setLossListener(LossListener listener) { lossListener_ = std::move(listener); }
    // From any thread but the game loop's: waits until every queued change is committed and
    // its report has been posted to the game loop.
    void drain();
    // Commits what is queued and joins the storage thread. Later changes are refused.
    void stop();

    PlayerRecord loginPlayer(int loginType, const std::string& account, const std::string& name, int64_t startingCoins,
                             const std::string& avatar) override;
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
    int64_t rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day, int dailyCap,
                                 int64_t coinsPerFriend) override;
    bool storePushToken(const std::string& name, const std::string& regId, const std::string& type) override;

    // Transactions committed so far (each holding one or more changes).
    uint64_t batchesCommitted() const;

private:
    // A queued change; false when the database refused it (the players it names are read again).
    struct Change {
        std::function<bool()> run;
        std::vector<int64_t> players;
        int64_t gameId = 0;  // the games row it writes, if any (written again when lost)
        int gameKind = 0;
    };
    struct Held {
        uint64_t after;  // the change that must be committed first
        const void* connection;
        int64_t playerId;
        std::function<void()> task;
    };
    void dependsOn(int64_t playerId, uint64_t sequence);

    // Queues a change and returns its sequence number; the players it names depend on it.
    uint64_t queue(Change change);
    // Runs `work` (a change naming `players`) after every change queued before it and commits
    // them together; returns its result and gives the change's number in `sequence`.
    template <typename Result>
    Result wait(std::function<Result()> work, std::vector<int64_t> players = {}, uint64_t* sequence = nullptr);
    void storageLoop();
    // Commits `batch` in one transaction (with batchMutex_ held); false when nothing was kept.
    // `lost` gets the players of every change that was not kept.
    bool commitBatch(std::vector<Change>& batch, std::vector<int64_t>& lost);
    // On the game loop: changes up to `sequence` are reported; the `lost` players' changes were
    // not kept (all of the batch's when `forgetAll`): they are read again and reported.
    void committed(uint64_t sequence, const std::vector<int64_t>& lost, bool forgetAll);
    // On the game loop: handles the storage thread's reports not handled yet, in order.
    void takeReports();
    void remember(const PlayerRecord& record);
    PlayerRecord* cached(int64_t id);

    DatabaseStorage& database_;
    Post toGameLoop_;

    // Game loop only.
    std::unordered_map<int64_t, PlayerRecord> players_;
    std::vector<Held> held_;
    // The last uncommitted change naming a player, and the last tag of a connection's replies.
    std::unordered_map<int64_t, uint64_t> playerChange_;
    std::unordered_map<const void*, uint64_t> connectionTag_;
    uint64_t committed_ = 0;   // last change known committed
    uint64_t lastQueued_ = 0;  // last change queued
    bool stopped_ = false;
    int64_t nextGameId_ = 0;
    LossListener lossListener_;

    // Held while a batch is taken and committed, by either thread, so batches commit in order.
    std::mutex batchMutex_;
    // Game ids handed out whose row was lost with its batch (batchMutex_).
    std::vector<std::pair<int64_t, int>> unrecordedGames_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<Change> queue_;
    // The storage thread's batches, committed or lost, that the game loop has not handled yet.
    struct Report {
        uint64_t last;
        std::vector<int64_t> lost;
        bool kept;
    };
    std::vector<Report> reports_;
    uint64_t queued_ = 0;    // sequence of the last change queued
    uint64_t reported_ = 0;  // last change whose commit was reported
    uint64_t batches_ = 0;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point lastBatch_{};  // storage thread only
    LogThrottle slowLog_{std::chrono::seconds(1)};  // storage thread only
    std::thread thread_;
};

}  // namespace server
