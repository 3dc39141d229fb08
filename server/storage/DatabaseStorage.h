// A database backend of Storage (SQLite, PostgreSQL): what the storage thread, the server's start
// and the tests need beyond the rules' calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

namespace server {

// Periodic work of a backend on threads of its own.
struct StorageTiming {
    // SQLite: the write-ahead log is copied into the file this often, and sooner when a commit
    // leaves it long.
    std::chrono::milliseconds checkpointEvery{1000};
    // The boards' order is taken this often for the own ranks below the live ones.
    std::chrono::milliseconds rankSnapshotEvery{10000};
};

class DatabaseStorage : public Storage {
public:
    virtual int schemaVersion() = 0;
    // The sum of every ledger row of a player; equals the balance when the ledger is whole.
    virtual int64_t ledgerSum(int64_t playerId) = 0;
    // The user name a push token was registered for.
    virtual std::optional<std::string> pushTokenOwner(const std::string& regId) = 0;
    // Coins games hold now (nothing after a clean stop or a start-up's recovery).
    virtual std::vector<HeldCoins> heldCoins() = 0;
    // The highest game id ever handed out (0 for none).
    virtual int64_t lastGameId() = 0;
    // Records a game under an id chosen by the caller (above lastGameId()).
    virtual void recordGame(int64_t id, int kind) = 0;
    // Runs `changes` (calls of this object) in one transaction, each change that has a
    // transaction of its own as a savepoint inside it; false when the commit failed and nothing
    // of the batch was kept. Rethrows what `changes` throws, after rolling back.
    virtual bool runBatch(const std::function<void()>& changes) = 0;
    // Inside runBatch, before its changes: locks the rows of the players they name, in id order,
    // where the database locks rows (SQLite locks the whole database for the batch).
    virtual void lockPlayers(std::vector<int64_t> playerIds) { (void)playerIds; }
    // The most changes the storage thread commits in one batch (the rest go in the next).
    virtual size_t maxBatchChanges() const { return SIZE_MAX; }
    // SQL statements run so far on the main connection, transaction control and savepoints
    // included (the benchmarks count them per duel).
    virtual uint64_t statementsRun() const = 0;
    // Snapshots of the boards taken so far for the own ranks deep on them.
    virtual uint64_t rankSnapshots() const = 0;
};

// Level of an account from its experience points.
int levelForExperience(int64_t experience);
// The first day (Monday) of the week of `day` (days since the epoch, a Thursday).
int64_t weekOf(int64_t day);

}  // namespace server
