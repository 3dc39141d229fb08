/*
 * Numbers each change, runs it on the storage thread or at once on the game loop, and releases
 * replies when the number they wait for is settled. queue() fills queue_; storageLoop() or wait()
 * takes changes from it and gives them to commitBatch(). The outcome reaches committed(), from the
 * storage thread by way of reports_ and takeReports(), and there the player copies are corrected
 * and held replies run. batchMutex_ keeps batches in order and is taken before mutex_, which
 * guards the queue, reports and counters. The player copies and held replies have no lock, as they
 * belong to the game loop.
 */
#include "server/storage/BatchedStorage.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "engine/base/Log.h"

namespace server {
namespace {

// Players kept beyond this are forgotten all at once and read again when next needed.
constexpr size_t MAX_CACHED_PLAYERS = 200000;
constexpr double SLOW_BATCH_MS = 20;
// Limits the storage thread to about 250 commits a second; waited calls and the rest of a capped
// batch do not wait for the window.
constexpr std::chrono::milliseconds COMMIT_WINDOW{4};

}  // namespace

BatchedStorage::BatchedStorage(DatabaseStorage& database, Post toGameLoop)
    : database_(database), toGameLoop_(std::move(toGameLoop)) {
    // Read before the thread starts, while nothing else here uses the database. From then on ids
    // are counted in memory: a last id of 41 makes 42 the first one handed out.
    nextGameId_ = database_.lastGameId() + 1;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qv-storage");
        storageLoop();
    });
}

BatchedStorage::~BatchedStorage() {
    stop();
}

// The storage thread leaves its loop only once the queue is empty, so changes accepted before this
// are still committed. A second call, such as the destructor's after an explicit stop, finds
// nothing to join.
void BatchedStorage::stop() {
    {
        // Set under the mutex, so the storage thread cannot miss it between testing its condition
        // and going to sleep.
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

uint64_t BatchedStorage::queue(Change change) {
    // Copied because `change` is moved into the queue before the players are marked.
    std::vector<int64_t> players = change.players;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            throw std::runtime_error("storage is stopping");
        first = queue_.empty();
        queue_.push_back(std::move(change));
        // lastQueued_ is the game loop's own copy of queued_, which afterCommit() reads without
        // the mutex.
        lastQueued_ = ++queued_;
    }
    // The storage thread takes everything queued when it wakes: one wake per batch.
    if (first)
        wake_.notify_one();
    for (int64_t id : players)
        dependsOn(id, lastQueued_);
    return lastQueued_;
}

// Sequence numbers start at 1, so the 0 of a new entry means no change; max keeps a later change
// from being replaced by an earlier one.
void BatchedStorage::dependsOn(int64_t playerId, uint64_t sequence) {
    uint64_t& last = playerChange_[playerId];
    last = std::max(last, sequence);
}

template <typename Result>
Result BatchedStorage::wait(std::function<Result()> work, std::vector<int64_t> players, uint64_t* sequence) {
    // Run here, on the game loop, in one transaction with every change queued before it: no
    // hand-over to the storage thread and back, which would cost each login two thread wakes.
    std::optional<Result> result;
    std::exception_ptr error;
    // Taken before the queue is: otherwise the storage thread could hold older changes not yet
    // committed while this batch overtakes them. If it is committing now, the game loop waits here
    // until it has finished.
    std::lock_guard batchLock(batchMutex_);
    std::vector<Change> batch;
    uint64_t last = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            throw std::runtime_error("storage is stopping");
        batch.swap(queue_);
        // Numbered under the same lock that empties the queue, so the batch has no gap: with
        // changes 5 and 6 queued, this one becomes 7 and runs last, seeing both. The cap used by
        // storageLoop() is not applied here.
        last = lastQueued_ = ++queued_;
    }
    batch.push_back({[&] {
                         try {
                             result.emplace(work());
                         } catch (...) {
                             // Caught here so that an exception from `work` does not count as a
                             // refused change; the earlier changes in the batch still commit, and
                             // the caller gets the exception after the bookkeeping is done.
                             error = std::current_exception();
                         }
                         return true;
                     },
                     players});
    for (int64_t id : players)
        dependsOn(id, last);
    std::vector<int64_t> lost;
    const bool kept = commitBatch(batch, lost);
    {
        std::lock_guard lock(mutex_);
        ++batches_;
        // The storage thread will not report these changes, as they have left its queue, so
        // drain() must learn of them here.
        reported_ = std::max(reported_, last);
    }
    done_.notify_all();
    // The storage thread's earlier batches first: one of them may have been lost, and this
    // report would release the replies that wait for it.
    takeReports();
    // Done before any throw below, so that player copies and held replies are settled even when
    // the caller gets an exception.
    committed(last, lost, !kept);
    if (sequence)
        *sequence = last;
    if (error)
        std::rethrow_exception(error);
    // `work` may have produced a result, but it describes a transaction that was rolled back, so
    // it is not returned.
    if (!kept)
        throw StorageLost("the database did not keep the change");
    return std::move(*result);
}

bool BatchedStorage::commitBatch(std::vector<Change>& batch, std::vector<int64_t>& lost) {
    bool kept = false;
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::pair<int64_t, int>> games;
    // Takes over the game rows lost by earlier batches. They are dropped if this batch is kept and
    // put back, with this batch's own, if it is not.
    games.swap(unrecordedGames_);
    try {
        kept = database_.runBatch([&] {
            // Gathered from the whole batch and passed on before any change runs; a player named
            // by two changes appears twice.
            std::vector<int64_t> players;
            for (const Change& change : batch) players.insert(players.end(), change.players.begin(), change.players.end());
            database_.lockPlayers(std::move(players));
            // Written before the changes, since those may refer to these games. A row that fails
            // is logged and does not stop the batch.
            for (const auto& [id, kind] : games) {
                try {
                    database_.recordGame(id, kind);
                } catch (const std::exception& error) {
                    engine::log("storage: game %lld could not be recorded again: %s", static_cast<long long>(id),
                                error.what());
                }
            }
            for (Change& change : batch) {
                // A change that throws or returns false costs only its own players their cached
                // copy; the loop goes on with the other changes, and the transaction can still be
                // kept.
                bool applied = false;
                try {
                    applied = change.run();
                } catch (const std::exception& error) {
                    engine::log("storage: a queued change failed: %s", error.what());
                }
                if (!applied)
                    lost.insert(lost.end(), change.players.begin(), change.players.end());
            }
        });
    } catch (const std::exception& error) {
        engine::log("storage: batch of %zu changes failed: %s", batch.size(), error.what());
    }
    if (!kept) {
        engine::log("storage: a batch of %zu changes was not kept; its players are read again", batch.size());
        // The rollback also undid the changes that had succeeded, so the partial list gives way to
        // the players of the whole batch. Duplicates are left for committed() to remove.
        lost.clear();
        for (const Change& change : batch) {
            lost.insert(lost.end(), change.players.begin(), change.players.end());
            if (change.gameId != 0)
                games.emplace_back(change.gameId, change.gameKind);
        }
        unrecordedGames_ = std::move(games);
    }
    // Replies wait for the commit: a slow one shows in every answer that waits for it.
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - began).count();
    long held = 0;
    if (ms >= SLOW_BATCH_MS && slowLog_.allow(now, held))
        engine::log(
            "storage: a batch of %zu changes took %.0f ms to commit (%ld more slow batches since the last such line)",
            batch.size(), ms, held);
    return kept;
}

// Each round waits for work, lets the commit window pass, takes up to one cap of changes, commits
// them and reports.
void BatchedStorage::storageLoop() {
    bool backlog = false;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested instead of stopping_, so a stop with changes still queued goes on committing,
            // in several capped batches if needed.
            if (queue_.empty())
                break;
            // One commit per window at most: the hot pages (players, indexes) are written once
            // for every change of the window instead of once per change. What a capped batch
            // left behind goes at once.
            if (!backlog)
                wake_.wait_until(lock, lastBatch_ + COMMIT_WINDOW, [this] { return stopping_; });
            lastBatch_ = std::chrono::steady_clock::now();
        }
        // mutex_ was released just above: wait() locks batchMutex_ first and mutex_ second, and
        // holding them in the opposite order here could deadlock.
        std::lock_guard batchLock(batchMutex_);
        std::vector<Change> batch;
        uint64_t last = 0;
        {
            std::lock_guard lock(mutex_);
            // The queue holds the last queue_.size() changes queued, in order.
            const size_t cap = database_.maxBatchChanges();
            if (queue_.size() <= cap) {
                batch.swap(queue_);
            } else {
                batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + cap));
                queue_.erase(queue_.begin(), queue_.begin() + cap);
            }
            // What stays behind is the tail of the numbering. With queued_ at 10, seven changes
            // waiting (4 to 10) and a cap of 4, changes 4 to 7 are taken, three remain, and last
            // is 10 - 3 = 7.
            last = queued_ - queue_.size();
            backlog = !queue_.empty();
        }
        if (batch.empty())
            continue;  // the game loop committed them with a change it waited for
        std::vector<int64_t> lost;
        const bool kept = commitBatch(batch, lost);
        // Kept before the batch mutex goes, so that a waited call's later batch reports it first;
        // the report goes out before drain() can return, so the game loop sees it first.
        {
            std::lock_guard lock(mutex_);
            reports_.push_back({last, std::move(lost), kept});
        }
        toGameLoop_([this] { takeReports(); });
        {
            std::lock_guard lock(mutex_);
            ++batches_;
            reported_ = std::max(reported_, last);
        }
        done_.notify_all();
    }
    done_.notify_all();
}

// Runs both as a posted task and from wait(). Whichever comes first takes all the reports, and the
// later one finds an empty list and does nothing.
void BatchedStorage::takeReports() {
    std::vector<Report> reports;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that mutex_ is free while committed() runs replies, which may queue new
        // changes and need it.
        reports.swap(reports_);
    }
    for (const Report& report : reports)
        committed(report.last, report.lost, !report.kept);
}

// A lost batch advances committed_ too: its changes are settled, and replies to players it did not
// touch must not wait forever. Replies and the loss listener may run from here while wait() holds
// batchMutex_, so they must not make a waited call themselves.
void BatchedStorage::committed(uint64_t sequence, const std::vector<int64_t>& lost, bool forgetAll) {
    committed_ = std::max(committed_, sequence);
    if (forgetAll)
        players_.clear();
    // A forgotten player is read again through wait(), behind any changes still queued, so the new
    // copy includes those changes.
    for (int64_t id : lost)
        players_.erase(id);
    if (!lost.empty()) {
        std::vector<int64_t> players = lost;
        // Sorted for the binary search below, and made unique so that the listener gets each
        // player once.
        std::sort(players.begin(), players.end());
        players.erase(std::unique(players.begin(), players.end()), players.end());
        // The held replies of those players may tell what was lost: they, and whatever follows
        // them on their connections, are dropped; the listener closes those connections.
        std::vector<const void*> dropped;
        for (const Held& h : held_)
            if (h.playerId != 0 && std::binary_search(players.begin(), players.end(), h.playerId))
                dropped.push_back(h.connection);
        std::erase_if(held_, [&](const Held& h) {
            return std::find(dropped.begin(), dropped.end(), h.connection) != dropped.end();
        });
        if (lossListener_)
            lossListener_(players);
    }
    // Only what still waits is kept: both maps hold just the connections and players in flight.
    std::erase_if(playerChange_, [this](const auto& entry) { return entry.second <= committed_; });
    std::erase_if(connectionTag_, [this](const auto& entry) { return entry.second <= committed_; });
    // With committed_ at 4, held replies waiting for 3, 5 and 4 split into 3 and 4, which run in
    // that order, and 5, which stays.
    auto waiting =
        std::stable_partition(held_.begin(), held_.end(), [this](const Held& h) { return h.after <= committed_; });
    // Moved out of held_ before any of them runs, because a reply may call afterCommit() and add
    // to held_ during the loop.
    std::vector<Held> due(std::make_move_iterator(held_.begin()), std::make_move_iterator(waiting));
    held_.erase(held_.begin(), waiting);
    for (Held& h : due)
        h.task();
}

// The task runs inside this call when nothing is outstanding. Otherwise it waits for the larger of
// two numbers: if the player's last change is 12 and the connection's last held reply waits for
// 15, this one waits for 15 as well.
void BatchedStorage::afterCommit(const void* connection, int64_t playerId, std::function<void()> task) {
    uint64_t after = lastQueued_;
    if (playerId != 0) {
        auto change = playerChange_.find(playerId);
        after = change == playerChange_.end() ? 0 : change->second;
    }
    // Never before an earlier reply on the same connection.
    if (auto tag = connectionTag_.find(connection); tag != connectionTag_.end())
        after = std::max(after, tag->second);
    if (after <= committed_)
        return task();
    connectionTag_[connection] = after;
    held_.push_back({after, connection, playerId, std::move(task)});
}

// Updating a player already held does not empty a full cache; adding a new one does. That
// invalidates pointers obtained from cached() earlier.
void BatchedStorage::remember(const PlayerRecord& record) {
    if (players_.size() >= MAX_CACHED_PLAYERS && !players_.count(record.id))
        players_.clear();
    players_[record.id] = record;
}

// The pointer is good until the record is erased or the cache cleared, which any waited call can
// cause, so callers look it up after the wait.
PlayerRecord* BatchedStorage::cached(int64_t id) {
    auto it = players_.find(id);
    return it == players_.end() ? nullptr : &it->second;
}

// ---- answered here, written behind ----

std::optional<PlayerRecord> BatchedStorage::player(int64_t id) {
    if (const PlayerRecord* record = cached(id))
        return *record;
    // An unknown id is not remembered, so asking for it again goes to the database again.
    std::optional<PlayerRecord> record = wait<std::optional<PlayerRecord>>([this, id] { return database_.player(id); });
    if (record)
        remember(*record);
    return record;
}

bool BatchedStorage::takeStakes(int64_t gameId, const std::vector<int64_t>& playerIds, int64_t stake,
                                std::vector<int64_t>& balances) {
    balances.clear();
    // Reads in whoever is not cached; an unknown player ends the call before any balance has
    // changed.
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
    // The arguments are captured by value because the change runs after this call has returned. If
    // the database refuses it, the players count as lost and their reduced copies are dropped.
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
        // A bot's side changes no cached record and names no player for the change to depend on.
        if (side->bot)
            continue;
        ids.push_back(side->playerId);
        // A player not in memory is read with the settlement applied when next needed.
        PlayerRecord* cachedRecord = cached(side->playerId);
        if (!cachedRecord)
            continue;
        PlayerRecord& record = *cachedRecord;
        record.coin += side->payout;
        record.experience += side->experience;
        // Worked out again from the total, so one payout can raise the level by several steps.
        record.level = levelForExperience(record.experience);
    }
    queue({[this, settlement] { return database_.settleDuel(settlement); }, ids});
    return true;
}

int64_t BatchedStorage::newGameId(int kind) {
    // Replies wait for the commit, so no player ever sees an id the database could lose.
    const int64_t id = nextGameId_++;
    // Names no players, but carries the id and kind beside the function so that commitBatch() can
    // write the row again if the batch is lost.
    queue({[this, id, kind] {
               database_.recordGame(id, kind);
               return true;
           },
           {},
           id,
           kind});
    return id;
}

// ---- waited for ----

PlayerRecord BatchedStorage::loginPlayer(int loginType, const std::string& account, const std::string& name,
                                         int64_t startingCoins, const std::string& avatar) {
    // The player's id is known only after the work has run, so wait() is given no players and the
    // dependency is added from the returned sequence.
    uint64_t sequence = 0;
    PlayerRecord record = wait<PlayerRecord>(
        [=, this] { return database_.loginPlayer(loginType, account, name, startingCoins, avatar); }, {}, &sequence);
    // The account may have just been created: its login reply waits for the commit.
    dependsOn(record.id, sequence);
    remember(record);
    return record;
}

bool BatchedStorage::setAvatar(int64_t id, const std::string& avatar) {
    bool changed = wait<bool>([=, this] { return database_.setAvatar(id, avatar); }, {id});
    // Looked up after the wait, which may have dropped the record; an unchanged avatar leaves the
    // copy alone.
    if (PlayerRecord* record = cached(id); changed && record)
        record->avatar = avatar;
    return changed;
}

CoinChange BatchedStorage::changeCoins(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId) {
    CoinChange change =
        wait<CoinChange>([=, this] { return database_.changeCoins(playerId, delta, reason, gameId); }, {playerId});
    // The database's balance is assigned, not the delta added: it already counts the changes that
    // ran earlier in the same transaction. A copy of 80 with a delta of 50 becomes 130 either way,
    // but the database decides.
    if (PlayerRecord* record = cached(playerId); change.ok && record)
        record->coin = change.balance;
    return change;
}

MissionStart BatchedStorage::startMission(int64_t playerId, int64_t gameId, int64_t fee, int64_t day, int dailyCap) {
    MissionStart start = wait<MissionStart>(
        [=, this] { return database_.startMission(playerId, gameId, fee, day, dailyCap); }, {playerId});
    // Any other outcome leaves the cached coins as they were.
    if (PlayerRecord* record = cached(playerId); start.outcome == MissionStart::Outcome::Started && record)
        record->coin = start.balance;
    return start;
}

int BatchedStorage::missionsStarted(int64_t playerId, int64_t day) {
    // Names no player, as it changes nothing that a reply would have to wait for; the changes
    // queued before it are still committed with it.
    return wait<int>([=, this] { return database_.missionsStarted(playerId, day); });
}

CoinChange BatchedStorage::finishMission(int64_t playerId, int64_t gameId, bool won, int64_t reward) {
    CoinChange change =
        wait<CoinChange>([=, this] { return database_.finishMission(playerId, gameId, won, reward); }, {playerId});
    if (PlayerRecord* record = cached(playerId); change.ok && record)
        record->coin = change.balance;
    return change;
}

std::vector<HeldCoins> BatchedStorage::refundUnsettled() {
    std::vector<HeldCoins> given = wait<std::vector<HeldCoins>>([this] { return database_.refundUnsettled(); });
    // The refunded players are not known beforehand, so the whole cache is dropped instead of
    // correcting single records.
    players_.clear();
    return given;
}

std::vector<StatisticRow> BatchedStorage::statistics(int64_t playerId) {
    return wait<std::vector<StatisticRow>>([=, this] { return database_.statistics(playerId); });
}

std::vector<RankRow> BatchedStorage::ranking(int kind, int64_t since, int limit) {
    // Going through wait() lets the list include duel settlements that were still queued.
    return wait<std::vector<RankRow>>([=, this] { return database_.ranking(kind, since, limit); });
}

RankRow BatchedStorage::rankOf(int64_t playerId, int kind, int64_t since) {
    return wait<RankRow>([=, this] { return database_.rankOf(playerId, kind, since); });
}

int BatchedStorage::rewardClaims(int64_t playerId, int kind, int64_t day) {
    return wait<int>([=, this] { return database_.rewardClaims(playerId, kind, day); });
}

CoinChange BatchedStorage::claimReward(int64_t playerId, int kind, int64_t day, int maxClaims, int64_t coins) {
    CoinChange change = wait<CoinChange>(
        [=, this] { return database_.claimReward(playerId, kind, day, maxClaims, coins); }, {playerId});
    if (PlayerRecord* record = cached(playerId); change.ok && record)
        record->coin = change.balance;
    return change;
}

PurchaseGrant BatchedStorage::grantPurchase(int64_t playerId, const std::string& order, const std::string& pack,
                                            int64_t coins) {
    PurchaseGrant grant = wait<PurchaseGrant>(
        [=, this] { return database_.grantPurchase(playerId, order, pack, coins); }, {playerId});
    // Every outcome except an unknown player is taken to carry the current balance, not just a new
    // grant.
    if (PlayerRecord* record = cached(playerId); grant.outcome != PurchaseGrant::Outcome::UnknownPlayer && record)
        record->coin = grant.balance;
    return grant;
}

int64_t BatchedStorage::rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day,
                                             int dailyCap, int64_t coinsPerFriend) {
    int64_t granted = wait<int64_t>(
        [=, this] { return database_.rewardInvitedFriends(playerId, names, day, dailyCap, coinsPerFriend); },
        {playerId});
    // The result is the amount granted and not a balance, so the copy is dropped and read again
    // when next needed; a grant of 0 leaves it valid.
    if (granted != 0)
        players_.erase(playerId);
    return granted;
}

bool BatchedStorage::storePushToken(const std::string& name, const std::string& regId, const std::string& type) {
    return wait<bool>([=, this] { return database_.storePushToken(name, regId, type); });
}

}  // namespace server
