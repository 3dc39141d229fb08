#include "server/storage/BatchedStorage.h"

#include <pthread.h>

#include <algorithm>
#include <future>
#include <stdexcept>

#include "engine/base/Log.h"

namespace server {
namespace {

// Players kept beyond this are forgotten all at once and read again when next needed.
constexpr size_t MAX_CACHED_PLAYERS = 200000;

}  // namespace

BatchedStorage::BatchedStorage(SqliteStorage& database, Post toGameLoop)
    : database_(database), toGameLoop_(std::move(toGameLoop)) {
    nextGameId_ = database_.lastGameId() + 1;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qv-storage");
        storageLoop();
    });
}

BatchedStorage::~BatchedStorage() {
    stop();
}

void BatchedStorage::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

uint64_t BatchedStorage::batchesCommitted() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

void BatchedStorage::drain() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return reported_ >= queued_ || !thread_.joinable(); });
}

void BatchedStorage::queue(Change change) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            throw std::runtime_error("storage is stopping");
        queue_.push_back(std::move(change));
        lastQueued_ = ++queued_;
    }
    wake_.notify_one();
}

template <typename Result>
Result BatchedStorage::wait(std::function<Result()> work) {
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    queue({[promise, work = std::move(work)] {
               try {
                   promise->set_value(work());
               } catch (...) {
                   promise->set_exception(std::current_exception());
               }
               return true;
           },
           {}});
    return result.get();
}

void BatchedStorage::storageLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            break;
        std::vector<Change> batch;
        batch.swap(queue_);
        const uint64_t last = queued_;
        lock.unlock();
        std::vector<int64_t> stale;
        bool kept = false;
        try {
            kept = database_.runBatch([&] {
                for (Change& change : batch) {
                    bool applied = false;
                    try {
                        applied = change.run();
                    } catch (const std::exception& error) {
                        engine::log("storage: a queued change failed: %s", error.what());
                    }
                    if (!applied)
                        stale.insert(stale.end(), change.players.begin(), change.players.end());
                }
            });
        } catch (const std::exception& error) {
            engine::log("storage: batch of %zu changes failed: %s", batch.size(), error.what());
        }
        if (!kept)
            engine::log("storage: a batch of %zu changes was not kept; players are read again", batch.size());
        // The report goes out before drain() can return, so the game loop sees it first.
        toGameLoop_([this, last, stale = std::move(stale), kept] { committed(last, stale, !kept); });
        lock.lock();
        ++batches_;
        reported_ = last;
        done_.notify_all();
    }
    done_.notify_all();
}

void BatchedStorage::committed(uint64_t sequence, const std::vector<int64_t>& stale, bool forgetAll) {
    committed_ = std::max(committed_, sequence);
    if (forgetAll)
        players_.clear();
    for (int64_t id : stale)
        players_.erase(id);
    while (!held_.empty() && held_.front().after <= committed_) {
        std::function<void()> task = std::move(held_.front().task);
        held_.pop_front();
        task();
    }
}

void BatchedStorage::afterCommit(std::function<void()> task) {
    if (held_.empty() && committed_ >= lastQueued_)
        return task();
    held_.push_back({lastQueued_, std::move(task)});
}

void BatchedStorage::remember(const PlayerRecord& record) {
    if (players_.size() >= MAX_CACHED_PLAYERS && !players_.count(record.id))
        players_.clear();
    players_[record.id] = record;
}

PlayerRecord* BatchedStorage::cached(int64_t id) {
    auto it = players_.find(id);
    return it == players_.end() ? nullptr : &it->second;
}

// ---- answered here, written behind ----

std::optional<PlayerRecord> BatchedStorage::player(int64_t id) {
    if (const PlayerRecord* record = cached(id))
        return *record;
    std::optional<PlayerRecord> record = wait<std::optional<PlayerRecord>>([this, id] { return database_.player(id); });
    if (record)
        remember(*record);
    return record;
}

bool BatchedStorage::takeStakes(int64_t gameId, const std::vector<int64_t>& playerIds, int64_t stake,
                                std::vector<int64_t>& balances) {
    balances.clear();
    for (int64_t id : playerIds)
        if (!player(id))
            return false;
    // The same rule as the database's: all or nothing, no balance below zero.
    for (int64_t id : playerIds)
        if (cached(id)->coin - stake < 0)
            return false;
    for (int64_t id : playerIds) {
        PlayerRecord& record = *cached(id);
        record.coin -= stake;
        balances.push_back(record.coin);
    }
    queue({[this, gameId, playerIds, stake] {
               std::vector<int64_t> written;
               if (database_.takeStakes(gameId, playerIds, stake, written))
                   return true;
               engine::log("storage: duel %lld: the stakes were refused by the database",
                           static_cast<long long>(gameId));
               return false;
           },
           playerIds});
    return true;
}

bool BatchedStorage::settleDuel(const DuelSettlement& settlement) {
    std::vector<int64_t> ids;
    for (const DuelSide* side : {&settlement.a, &settlement.b}) {
        if (side->bot || !player(side->playerId))
            continue;
        PlayerRecord& record = *cached(side->playerId);
        record.coin += side->payout;
        record.experience += side->experience;
        record.level = levelForExperience(record.experience);
        ids.push_back(side->playerId);
    }
    queue({[this, settlement] { return database_.settleDuel(settlement); }, ids});
    return true;
}

int64_t BatchedStorage::newGameId(int kind) {
    // Replies wait for the commit, so no player ever sees an id the database could lose.
    const int64_t id = nextGameId_++;
    queue({[this, id, kind] {
               database_.recordGame(id, kind);
               return true;
           },
           {}});
    return id;
}

// ---- waited for ----

PlayerRecord BatchedStorage::loginPlayer(int loginType, const std::string& account, const std::string& name,
                                         int64_t startingCoins, const std::string& avatar) {
    PlayerRecord record = wait<PlayerRecord>(
        [=, this] { return database_.loginPlayer(loginType, account, name, startingCoins, avatar); });
    remember(record);
    return record;
}

bool BatchedStorage::setAvatar(int64_t id, const std::string& avatar) {
    bool changed = wait<bool>([=, this] { return database_.setAvatar(id, avatar); });
    if (PlayerRecord* record = cached(id); changed && record)
        record->avatar = avatar;
    return changed;
}

CoinChange BatchedStorage::changeCoins(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId) {
    CoinChange change = wait<CoinChange>([=, this] { return database_.changeCoins(playerId, delta, reason, gameId); });
    if (PlayerRecord* record = cached(playerId); change.ok && record)
        record->coin = change.balance;
    return change;
}

MissionStart BatchedStorage::startMission(int64_t playerId, int64_t gameId, int64_t fee, int64_t day, int dailyCap) {
    MissionStart start =
        wait<MissionStart>([=, this] { return database_.startMission(playerId, gameId, fee, day, dailyCap); });
    if (PlayerRecord* record = cached(playerId); start.outcome == MissionStart::Outcome::Started && record)
        record->coin = start.balance;
    return start;
}

int BatchedStorage::missionsStarted(int64_t playerId, int64_t day) {
    return wait<int>([=, this] { return database_.missionsStarted(playerId, day); });
}

CoinChange BatchedStorage::finishMission(int64_t playerId, int64_t gameId, bool won, int64_t reward) {
    CoinChange change = wait<CoinChange>([=, this] { return database_.finishMission(playerId, gameId, won, reward); });
    if (PlayerRecord* record = cached(playerId); change.ok && record)
        record->coin = change.balance;
    return change;
}

std::vector<HeldCoins> BatchedStorage::refundUnsettled() {
    std::vector<HeldCoins> given = wait<std::vector<HeldCoins>>([this] { return database_.refundUnsettled(); });
    players_.clear();
    return given;
}

std::vector<StatisticRow> BatchedStorage::statistics(int64_t playerId) {
    return wait<std::vector<StatisticRow>>([=, this] { return database_.statistics(playerId); });
}

std::vector<RankRow> BatchedStorage::ranking(int kind, int64_t since, int limit) {
    return wait<std::vector<RankRow>>([=, this] { return database_.ranking(kind, since, limit); });
}

RankRow BatchedStorage::rankOf(int64_t playerId, int kind, int64_t since) {
    return wait<RankRow>([=, this] { return database_.rankOf(playerId, kind, since); });
}

int BatchedStorage::rewardClaims(int64_t playerId, int kind, int64_t day) {
    return wait<int>([=, this] { return database_.rewardClaims(playerId, kind, day); });
}

CoinChange BatchedStorage::claimReward(int64_t playerId, int kind, int64_t day, int maxClaims, int64_t coins) {
    CoinChange change =
        wait<CoinChange>([=, this] { return database_.claimReward(playerId, kind, day, maxClaims, coins); });
    if (PlayerRecord* record = cached(playerId); change.ok && record)
        record->coin = change.balance;
    return change;
}

int64_t BatchedStorage::rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day,
                                             int dailyCap, int64_t coinsPerFriend) {
    int64_t granted = wait<int64_t>(
        [=, this] { return database_.rewardInvitedFriends(playerId, names, day, dailyCap, coinsPerFriend); });
    if (granted != 0)
        players_.erase(playerId);
    return granted;
}

bool BatchedStorage::storePushToken(const std::string& name, const std::string& regId, const std::string& type) {
    return wait<bool>([=, this] { return database_.storePushToken(name, regId, type); });
}

}  // namespace server
