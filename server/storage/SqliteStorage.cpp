/*
 * Keeps players, coins, games, rankings and purchases in one SQLite file. Public methods take the
 * mutex, and those that change several rows open a Transaction, which becomes a savepoint inside
 * runBatch, so a refusal undoes only its own change. Coins move together with a ledger row, and
 * stakes and fees stay in held_coins until a game is settled or refunded. For a database on disk,
 * one more thread copies the write-ahead log and another reads whole boards for deep ranks, each
 * over its own connection.
 */
#include "server/storage/SqliteStorage.h"

#include "server/storage/SqliteStatement.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "engine/base/Log.h"

namespace server {
namespace {

// Numbered schema migrations; each runs once, in its own transaction, and is recorded.
const char* const MIGRATIONS[] = {
    // 1: accounts, the coin ledger, game ids, results
    R"sql(
    CREATE TABLE players(id INTEGER PRIMARY KEY AUTOINCREMENT, login_type INTEGER NOT NULL,
        account TEXT NOT NULL, name TEXT NOT NULL, avatar TEXT NOT NULL,
        coin INTEGER NOT NULL CHECK(coin >= 0), level INTEGER NOT NULL DEFAULT 1,
        experience INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, UNIQUE(login_type, account));
    CREATE TABLE ledger(id INTEGER PRIMARY KEY AUTOINCREMENT, player_id INTEGER NOT NULL REFERENCES players(id),
        delta INTEGER NOT NULL, balance INTEGER NOT NULL, reason TEXT NOT NULL, game_id INTEGER NOT NULL,
        at INTEGER NOT NULL);
    CREATE INDEX ledger_player_at ON ledger(player_id, at);
    CREATE TABLE games(id INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, created_at INTEGER NOT NULL);
    CREATE TABLE statistics(player_id INTEGER NOT NULL, mode INTEGER NOT NULL, wins INTEGER NOT NULL DEFAULT 0,
        losses INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(player_id, mode));
    CREATE TABLE duels(game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, points INTEGER NOT NULL,
        coin_change INTEGER NOT NULL, ended_at INTEGER NOT NULL);
    CREATE INDEX duels_ended ON duels(ended_at, player_id);
    )sql",
    // 2: reward offers and invited friends
    R"sql(
    CREATE TABLE reward_claims(player_id INTEGER NOT NULL, kind INTEGER NOT NULL, day INTEGER NOT NULL,
        claims INTEGER NOT NULL, PRIMARY KEY(player_id, kind, day));
    CREATE TABLE invited_friends(player_id INTEGER NOT NULL, name TEXT NOT NULL, day INTEGER NOT NULL,
        PRIMARY KEY(player_id, name));
    )sql",
    // 3: push registrations
    R"sql(
    CREATE TABLE push_tokens(reg_id TEXT PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL,
        updated_at INTEGER NOT NULL);
    )sql",
    // 4: coins held by unsettled games, missions started per day
    R"sql(
    CREATE TABLE held_coins(game_id INTEGER NOT NULL, player_id INTEGER NOT NULL REFERENCES players(id),
        kind INTEGER NOT NULL, amount INTEGER NOT NULL, day INTEGER NOT NULL, PRIMARY KEY(game_id, player_id));
    CREATE TABLE mission_starts(player_id INTEGER NOT NULL, day INTEGER NOT NULL, starts INTEGER NOT NULL,
        PRIMARY KEY(player_id, day));
    -- Duel stakes taken before this table existed and never settled (more stake rows than duel
    -- records; rounds of one game follow each other, so at most one is open) are held now, so
    -- that the start-up recovery gives them back.
    INSERT INTO held_coins(game_id, player_id, kind, amount, day)
        SELECT s.game_id, s.player_id, 1, s.stake, s.at / 86400 FROM
            (SELECT game_id, player_id, COUNT(*) AS rounds, -MIN(delta) AS stake, MAX(at) AS at FROM ledger
             WHERE reason = 'duel-stake' GROUP BY game_id, player_id) s
        WHERE s.rounds > (SELECT COUNT(*) FROM duels d WHERE d.game_id = s.game_id AND d.player_id = s.player_id);
    )sql",
    // 5: store purchases granted, one row per store order
    R"sql(
    CREATE TABLE store_purchases(store_order TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
        pack TEXT NOT NULL, coins INTEGER NOT NULL, granted_at INTEGER NOT NULL);
    )sql",
    // 6: the rankings' own rows, one per player and period, kept by each settlement and indexed
    // in each board's order: the day's coins won and the week's duels (weeks start on Monday;
    // day 0 was a Thursday)
    R"sql(
    CREATE TABLE rank_days(day INTEGER NOT NULL, player_id INTEGER NOT NULL, coins INTEGER NOT NULL,
        plays INTEGER NOT NULL, PRIMARY KEY(day, player_id));
    CREATE INDEX rank_days_board ON rank_days(day, coins DESC, plays DESC, player_id);
    CREATE TABLE rank_weeks(week INTEGER NOT NULL, player_id INTEGER NOT NULL, plays INTEGER NOT NULL,
        PRIMARY KEY(week, player_id));
    CREATE INDEX rank_weeks_board ON rank_weeks(week, plays DESC, player_id);
    INSERT INTO rank_days(day, player_id, coins, plays)
        SELECT ended_at / 86400, player_id, SUM(CASE WHEN coin_change > 0 THEN coin_change ELSE 0 END), COUNT(*)
        FROM duels GROUP BY ended_at / 86400, player_id;
    INSERT INTO rank_weeks(week, player_id, plays)
        SELECT ended_at / 86400 - (ended_at / 86400 + 3) % 7, player_id, COUNT(*)
        FROM duels GROUP BY ended_at / 86400 - (ended_at / 86400 + 3) % 7, player_id;
    )sql",
    // 7: a game's ledger rows are unique by (game, player, reason, round): the round of a duel's
    // stake (rematches take stakes again under the same game id), which its payout or refund
    // repeats, so a settlement retried or run twice cannot pay twice. Rows of earlier runs are
    // numbered in their order.
    R"sql(
    ALTER TABLE ledger ADD COLUMN round INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE held_coins ADD COLUMN round INTEGER NOT NULL DEFAULT 0;
    UPDATE ledger SET round = numbered.n FROM
        (SELECT id, ROW_NUMBER() OVER (PARTITION BY game_id, player_id, reason ORDER BY id) - 1 AS n
         FROM ledger WHERE game_id <> 0) AS numbered
        WHERE ledger.id = numbered.id AND numbered.n > 0;
    CREATE UNIQUE INDEX ledger_once ON ledger(game_id, player_id, reason, round) WHERE game_id <> 0;
    UPDATE held_coins SET round = (SELECT COUNT(*) - 1 FROM ledger l WHERE l.game_id = held_coins.game_id
        AND l.player_id = held_coins.player_id AND l.reason = 'duel-stake') WHERE kind = 1;
    )sql",
};

int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Reads by position, so the query must select exactly PLAYER_COLUMNS in that order and already
// stand on a row.
PlayerRecord readPlayer(Statement& s) {
    PlayerRecord p;
    p.id = s.integer(0);
    p.loginType = static_cast<int>(s.integer(1));
    p.account = s.text(2);
    p.name = s.text(3);
    p.avatar = s.text(4);
    p.coin = s.integer(5);
    p.level = static_cast<int>(s.integer(6));
    p.experience = s.integer(7);
    return p;
}

// readPlayer takes these by index: a column added or moved here has to be added or moved there
// too.
const char* const PLAYER_COLUMNS = "id, login_type, account, name, avatar, coin, level, experience";

// The rows of a board above a player's (score ?2, plays ?3, id ?4) in period ?1, as three index
// ranges each cut at ?5 rows.
const char* const RANK_ABOVE_SQL_DAYS =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM rank_days WHERE day = ?1 AND coins > ?2 LIMIT ?5))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM rank_days WHERE day = ?1 AND coins = ?2 AND plays > ?3 LIMIT ?5))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM rank_days WHERE day = ?1 AND coins = ?2 AND plays = ?3"
    " AND player_id < ?4 LIMIT ?5))";
// The weekly board has no score but the plays, so two ranges are enough. rankOf binds the plays as
// both ?2 and ?3; testing both keeps the parameter numbers the same as in the daily query.
const char* const RANK_ABOVE_SQL_WEEKS =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM rank_weeks WHERE week = ?1 AND plays > ?2 LIMIT ?5))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM rank_weeks WHERE week = ?1 AND plays = ?2 AND plays = ?3"
    " AND player_id < ?4 LIMIT ?5))";

// The same count without the cut (a negative LIMIT is none).
std::string uncappedRankCount(std::string sql) {
    // Both texts are 8 characters long, and a replaced spot no longer matches, so searching on
    // from the same position ends. The result has no ?5 left, so the fifth value rankOf binds has
    // no effect on it.
    for (size_t at = sql.find("LIMIT ?5"); at != std::string::npos; at = sql.find("LIMIT ?5", at))
        sql.replace(at, 8, "LIMIT -1");
    return sql;
}

// Days are counted from the Unix epoch in UTC, so a new day starts at midnight UTC, whatever the
// server's time zone.
int64_t currentDay() {
    return unixNow() / 86400;
}

}  // namespace

// Gives the Monday that starts the day's week. Day 20000: 20003 % 7 is 4, so the week is 19996.
// The extra + 7 and % 7 serve days before the epoch, where % is negative: day -4 gives -10, while
// a plain % would give -3, a Monday after the day itself.
int64_t weekOf(int64_t day) {
    return day - ((day + 3) % 7 + 7) % 7;
}

int levelForExperience(int64_t experience) {
    if (experience < 0) return 1;
    // Each 100 points make a level: 99 is level 1, 100 is level 2, 250 is level 3, and from 9800
    // on it stays 99. settleDuel repeats this formula in SQL, so the two must change together.
    int64_t level = 1 + experience / 100;
    return static_cast<int>(level > 99 ? 99 : level);
}

// A log that was copied whole is cut back to this when it is next reused.
constexpr int64_t LOG_SIZE_LIMIT = 4 << 20;
// A commit that leaves the log this long (1 MB) wakes the checkpoint before its time.
constexpr int WAKE_FRAMES = 256;
// A commit that leaves it this long (4 MB) copies and restarts it on the committing connection.
constexpr int FORCE_FRAMES = 1024;
// A ledger row's round counted from the rows before it (a new stake of the game).
constexpr int64_t NEXT_ROUND = -1;

// The order matters: settings first, then the integrity check, then the migrations, so that a
// damaged file is refused before anything is migrated. The threads and side connections start
// last, on a finished schema.
SqliteStorage::SqliteStorage(const std::string& path, StorageTiming timing) {
    db_ = openDatabase(path);
    // Counts the statements this connection starts. The side connections have no such hook, so
    // checkpoints and board scans are not in the number.
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* counter, void*, void*) {
            // Relaxed is enough: the number stands alone and no other data is published through
            // it.
            static_cast<std::atomic<uint64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
            return 0;
        },
        &statementsRun_);
    cache_ = std::make_unique<StatementCache>(db_);
    try {
        // With a write-ahead log the side connections can read and copy while this one commits.
        exec(db_, "PRAGMA journal_mode=WAL");
        // Commits do not wait for a sync of the log in this mode: a power loss may drop the latest
        // ones but leaves the database consistent.
        exec(db_, "PRAGMA synchronous=NORMAL");
        // SQLite leaves foreign keys unchecked by default, and the setting belongs to the
        // connection, so it is made at each opening.
        exec(db_, "PRAGMA foreign_keys=ON");
        // The players, the ledger's recent pages and the indexes stay in memory (32 MB at most).
        exec(db_, "PRAGMA cache_size=-32768");
        // A batch's savepoints keep their undo pages in memory, not in a temporary file.
        exec(db_, "PRAGMA temp_store=MEMORY");
        checkIntegrity();
        migrate();
    } catch (const std::exception& error) {
        // Damage found before the integrity check (a damaged schema page) is damage all the same.
        const int code = sqlite3_errcode(db_) & 0xff;
        const bool damaged = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
        // A constructor that throws gets no destructor call, so the connection is closed here. The
        // cached statements go first, because sqlite3_close refuses a connection that still has
        // some.
        cache_.reset();
        sqlite3_close(db_);
        // checkIntegrity words its own message with "damaged"; the test keeps that advice from
        // being wrapped in a second copy of itself.
        if (damaged && std::string(error.what()).find("damaged") == std::string::npos)
            throw std::runtime_error("database " + path + ": the database is damaged (" + error.what() +
                                     "); restore it from a backup");
        throw std::runtime_error("database " + path + ": " + error.what());
    }
    // An in-memory or unnamed temporary database belongs to its one connection, so a side
    // connection could not see it. There is then no checkpoint thread and ranks_ stays null, which
    // makes rankOf count deep ranks in full.
    if (path != ":memory:" && !path.empty()) {
        exec(db_, "PRAGMA wal_autocheckpoint=0");
        exec(db_, ("PRAGMA journal_size_limit=" + std::to_string(LOG_SIZE_LIMIT)).c_str());
        // Opened on this thread, so that a failure reaches the caller as an exception.
        // checkpointLoop then owns the connection and closes it.
        sqlite3* checkpointDb = openSideConnection(path);
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3* db, const char*, int frames) {
                // Runs on the committing thread after each commit to the log, with the log's
                // length in pages: 200 does nothing, 300 wakes the checkpoint thread, 1100
                // restarts the log right here.
                if (frames >= FORCE_FRAMES) {
                    // Busy commits leave the log few moments to start over on its own: past 4 MB
                    // the committing connection copies the rest (most of it the passive
                    // checkpoints copied already) and restarts it, which waits for one sync. A
                    // passive checkpoint under way makes it give up (busy) until the next commit.
                    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
                } else if (frames >= WAKE_FRAMES) {
                    static_cast<SqliteStorage*>(self)->wakeCheckpoint();
                }
                // The result of the checkpoint is dropped on purpose: another code returned here
                // would make the commit report an error although its data is already written.
                return SQLITE_OK;
            },
            this);
        checkpointer_ = std::thread([this, checkpointDb, timing] { checkpointLoop(checkpointDb, timing.checkpointEvery); });
        // Has to be open before the next statement, since RankSnapshot starts its thread at once
        // and that thread calls scanBoard.
        rankDb_ = openSideConnection(path);
        ranks_ = std::make_unique<RankSnapshot>([this](int kind, int64_t period) { return scanBoard(kind, period); },
                                                timing.rankSnapshotEvery);
        // Today's and this week's boards are taken at once, before the first request.
        const int64_t day = currentDay();
        ranks_->above(1, day, {});
        ranks_->above(3, weekOf(day), {});
    }
}

// Threads end before what they use. The checkpoint thread is joined while db_ is still open,
// ranks_ is reset (which joins its thread) before rankDb_ closes, and the cached statements are
// finalized before db_ closes.
SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    ranks_.reset();
    if (rankDb_) sqlite3_close(rankDb_);
    cache_.reset();
    sqlite3_close(db_);
}

std::vector<RankKey> SqliteStorage::scanBoard(int kind, int64_t period) {
    // The snapshot thread's own connection: reads a committed state while commits go on.
    std::vector<RankKey> order;
    // A cache for this one call: the statement is prepared afresh and finalized on return, which
    // costs little beside reading a whole board. Being declared before the statement, it also
    // outlives it.
    StatementCache cache(rankDb_);
    // The order has to agree with ranksAbove, as the snapshot is searched by halves: score, then
    // plays, both falling, then the id rising. A weekly row gives its plays twice, as score and as
    // plays, just as rankOf builds its key.
    Statement s(rankDb_, cache,
                kind == 1 ? "SELECT coins, plays, player_id FROM rank_days WHERE day = ?"
                            " ORDER BY coins DESC, plays DESC, player_id"
                          : "SELECT plays, plays, player_id FROM rank_weeks WHERE week = ? ORDER BY plays DESC, player_id");
    s.bind(1, period);
    while (s.step()) order.push_back({s.integer(0), s.integer(1), s.integer(2)});
    return order;
}

sqlite3* SqliteStorage::openSideConnection(const std::string& path) {
    sqlite3* db = nullptr;
    // Without the create flag: the main connection has made the file by now, so a missing one is
    // an error here.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        // SQLite hands out a handle even when opening fails, and it has to be closed; closing a
        // null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open a checkpoint connection to " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 1000);
    try {
        exec(db, ("PRAGMA journal_size_limit=" + std::to_string(LOG_SIZE_LIMIT)).c_str());
        // A connection opens the log only with its first read: until then a checkpoint finds no
        // log (-1 frames), copies nothing, and the log grows without end.
        exec(db, "SELECT COUNT(*) FROM sqlite_master");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

void SqliteStorage::wakeCheckpoint() {
    {
        std::lock_guard lock(checkpointMutex_);
        // The flag outlasts the notify: a wake that comes while the thread is busy copying is
        // found by its next wait, which then returns at once.
        checkpointDue_ = true;
    }
    checkpointWake_.notify_one();
}

// Runs one passive checkpoint per interval, or sooner when wakeCheckpoint asks. The mutex guards
// only the flags and is released for the copying, since a commit that calls wakeCheckpoint would
// otherwise wait for the disk.
void SqliteStorage::checkpointLoop(sqlite3* db, std::chrono::milliseconds every) {
    bool reported = false;
    std::unique_lock lock(checkpointMutex_);
    while (!stopping_) {
        checkpointWake_.wait_for(lock, every, [this] { return stopping_ || checkpointDue_; });
        // Cleared before the checkpoint, not after: a commit that asks during the copying sets it
        // again and gets another round.
        checkpointDue_ = false;
        lock.unlock();
        int logFrames = 0, done = 0;
        // Passive: copies what it can without holding up a commit. The log starts over only at a
        // commit that finds it copied whole, which busy commits may seldom do: past 4 MB the
        // committing connection restarts it itself (the WAL hook).
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
        // Busy is normal here, as another connection may be checkpointing; the next round goes on
        // with the rest.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
            engine::log("storage: checkpoint failed: %s", sqlite3_errmsg(db));
        } else if (logFrames < 0) {
            if (!reported) engine::log("storage: checkpoint found no write-ahead log; the log is not copied");
            reported = true;
        } else if (rc == SQLITE_OK && done == logFrames) {
            // Counts rounds that ended with the whole log copied, for example 300 of 300 frames. A
            // round that finds nothing new to copy counts as well.
            ++completeCheckpoints_;
        }
        lock.lock();
    }
    lock.unlock();
    // A last full checkpoint leaves the database file whole at exit.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(db);
}

void SqliteStorage::checkIntegrity() {
    // Damaged pages are refused here rather than found by a commit in play. The quick check reads
    // every page once but skips the index-to-table cross checks.
    std::vector<std::string> problems;
    try {
        std::lock_guard lock(mutex_);
        // The check stops after five problems, and only the first is shown. An intact database
        // gives the single row "ok".
        Statement s(db_, *cache_, "PRAGMA quick_check(5)");
        while (s.step())
            if (s.text(0) != "ok") problems.push_back(s.text(0));
    } catch (const std::runtime_error& error) {
        problems.push_back(error.what());  // pages too damaged for the check to go on
    }
    if (!problems.empty())
        throw std::runtime_error("the database is damaged (" + problems.front() + "); restore it from a backup");
}

void SqliteStorage::migrate() {
    std::lock_guard lock(mutex_);
    // The version table stands outside the numbered migrations, because schemaVersion must be able
    // to read it on an empty file, where it gives 0.
    exec(db_, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER PRIMARY KEY, applied_at INTEGER NOT NULL)");
    // schemaVersion locks mutex_ a second time on this thread, so the mutex has to be recursive.
    // rankOf calling player and the calls made inside runBatch need the same.
    int current = schemaVersion();
    const int count = static_cast<int>(sizeof(MIGRATIONS) / sizeof(MIGRATIONS[0]));
    // An older server must not write to tables whose rules it does not know, so it stops here
    // instead of running on.
    if (current > count)
        throw std::runtime_error("schema version " + std::to_string(current) +
                                 " is newer than this server knows (" + std::to_string(count) +
                                 "); run the server version that wrote it");
    // Version n is entry n - 1 of the array: a file at version 4 gets entries 4, 5 and 6, that is
    // migrations 5 to 7. New migrations therefore go at the end, and an applied one must keep its
    // place and its text.
    for (int version = current + 1; version <= count; ++version) {
        // The schema change and its version row commit together. After a crash the migration is
        // either recorded or has left no trace, so it can run again.
        Transaction tx(db_);
        exec(db_, MIGRATIONS[version - 1]);
        Statement(db_, *cache_, "INSERT INTO schema_version(version, applied_at) VALUES(?, ?)")
            .bind(1, version).bind(2, unixNow()).run();
        tx.commit();
        engine::log("storage: applied schema migration %d", version);
    }
}

int SqliteStorage::schemaVersion() {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

// Equals the player's coin column: players are inserted with 0 coins, and each later change of the
// balance writes a ledger row with the same delta. An unknown player gives 0.
int64_t SqliteStorage::ledgerSum(int64_t playerId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = ?");
    s.bind(1, playerId);
    return s.step() ? s.integer(0) : 0;
}

std::optional<std::string> SqliteStorage::pushTokenOwner(const std::string& regId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, "SELECT name FROM push_tokens WHERE reg_id = ?");
    s.bind(1, regId);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

// Finds the account by login type and account name or creates it, in one transaction, so a new
// player is not stored without the name and welcome coins that belong to it.
PlayerRecord SqliteStorage::loginPlayer(int loginType, const std::string& account, const std::string& name,
                                        int64_t startingCoins, const std::string& avatar) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    std::string select = std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE login_type = ? AND account = ?";
    {
        Statement s(db_, *cache_, select.c_str());
        s.bind(1, loginType).bind(2, account);
        if (s.step()) {
            PlayerRecord p = readPlayer(s);
            // A social account's display name follows the social network.
            if (loginType == 2 && !name.empty() && name != p.name) {
                Statement(db_, *cache_, "UPDATE players SET name = ? WHERE id = ?").bind(1, name).bind(2, p.id).run();
                p.name = name;
            }
            tx.commit();
            return p;
        }
    }
    int64_t now = unixNow();
    // The coins start at 0 and the welcome gift goes through applyCoinChange, so that the ledger
    // accounts for the first coins too.
    Statement(db_, *cache_, "INSERT INTO players(login_type, account, name, avatar, coin, created_at) VALUES(?, ?, ?, ?, 0, ?)")
        .bind(1, loginType).bind(2, account).bind(3, name).bind(4, avatar).bind(5, now).run();
    // Read at once: the ledger insert below would replace the connection's last row id with its
    // own.
    int64_t id = sqlite3_last_insert_rowid(db_);
    // The default name contains the id, which exists only after the insert: player 12 becomes
    // "Player12".
    if (name.empty())
        Statement(db_, *cache_, "UPDATE players SET name = ? WHERE id = ?").bind(1, "Player" + std::to_string(id)).bind(2, id).run();
    if (startingCoins > 0) applyCoinChange(id, startingCoins, "welcome", 0, now);
    // Read back instead of put together here, so that the record has the final name and balance
    // and the schema's defaults for level and experience.
    Statement s(db_, *cache_, (std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE id = ?").c_str());
    s.bind(1, id);
    s.step();
    PlayerRecord p = readPlayer(s);
    tx.commit();
    return p;
}

std::optional<PlayerRecord> SqliteStorage::player(int64_t id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, (std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE id = ?").c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readPlayer(s);
}

bool SqliteStorage::setAvatar(int64_t id, const std::string& avatar) {
    std::lock_guard lock(mutex_);
    Statement(db_, *cache_, "UPDATE players SET avatar = ? WHERE id = ?").bind(1, avatar).bind(2, id).run();
    // SQLite counts the rows matched, even if the value stays the same: setting the same avatar
    // again is true, an unknown id false.
    return sqlite3_changes(db_) == 1;
}

// Changes a balance and writes its ledger row. These are two statements, so the caller must hold
// the mutex and have a Transaction open, and must leave it uncommitted when the result is not ok.
CoinChange SqliteStorage::applyCoinChange(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId,
                                          int64_t now, int64_t round) {
    // The balance changes only when it stays at or above zero; the ledger row records it.
    int64_t balance = 0;
    {
        // Test and change are one statement. With 30 coins and a delta of -50 the condition sees
        // -20, no row matches, and the result is a refusal with the balance of 30. An unknown
        // player matches no row either and gets a default CoinChange.
        Statement change(db_, *cache_, "UPDATE players SET coin = coin + ?1 WHERE id = ?2 AND coin + ?1 >= 0 RETURNING coin");
        change.bind(1, delta).bind(2, playerId);
        if (!change.step()) {
            Statement read(db_, *cache_, "SELECT coin FROM players WHERE id = ?");
            read.bind(1, playerId);
            return read.step() ? CoinChange{false, read.integer(0)} : CoinChange{};
        }
        balance = change.integer(0);
    }
    // "game_id <> 0" lets the count use the partial index ledger_once.
    Statement entry(db_, *cache_,
                    "INSERT INTO ledger(player_id, delta, balance, reason, game_id, at, round) VALUES(?1, ?2, ?3, ?4, ?5, ?6,"
                    " CASE WHEN ?7 >= 0 THEN ?7 ELSE (SELECT COUNT(*) FROM ledger WHERE game_id = ?5 AND game_id <> 0"
                    " AND player_id = ?1 AND reason = ?4) END) RETURNING round");
    // A round of 0 or more is stored as given. NEXT_ROUND takes the number of earlier rows of this
    // game, player and reason, so the third stake of a game gets round 2. Outside a game (id 0)
    // the count is 0, and ledger_once does not apply.
    entry.bind(1, playerId).bind(2, delta).bind(3, balance).bind(4, reason).bind(5, gameId).bind(6, now).bind(7, round);
    // A repeated game, player, reason and round breaks the unique index, so step throws and the
    // caller's transaction takes the balance change back too.
    CoinChange change{true, balance, entry.step() ? entry.integer(0) : 0};
    entry.run();
    return change;
}

CoinChange SqliteStorage::changeCoins(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    CoinChange change = applyCoinChange(playerId, delta, reason, gameId, unixNow());
    // A refusal is returned without a commit, and the destructor of tx rolls back.
    if (change.ok) tx.commit();
    return change;
}

// Creates the player's row for the mode or adds to it; excluded is the row that the insert would
// have written. A game neither won nor lost adds 0 to both counts.
void SqliteStorage::addResult(int64_t playerId, GameMode mode, bool won, bool lost) {
    Statement(db_, *cache_,
              "INSERT INTO statistics(player_id, mode, wins, losses) VALUES(?, ?, ?, ?)"
              " ON CONFLICT(player_id, mode) DO UPDATE SET wins = wins + excluded.wins, losses = losses + excluded.losses")
        .bind(1, playerId).bind(2, static_cast<int64_t>(mode)).bind(3, won ? 1 : 0).bind(4, lost ? 1 : 0).run();
}

// The key is game and player, so a player can have one open hold per game. A second one before
// settlement breaks the key and throws, which undoes the transaction around it.
void SqliteStorage::hold(int64_t gameId, int64_t playerId, HeldKind kind, int64_t amount, int64_t day, int64_t round) {
    Statement(db_, *cache_, "INSERT INTO held_coins(game_id, player_id, kind, amount, day, round) VALUES(?, ?, ?, ?, ?, ?)")
        .bind(1, gameId).bind(2, playerId).bind(3, static_cast<int64_t>(kind)).bind(4, amount).bind(5, day)
        .bind(6, round).run();
}

// Takes the stake from all players or from none. With a stake of 50 and balances of 80 and 20, the
// first drops to 30, the second is refused, and the rollback restores the 80. On false, balances
// may still list such undone amounts and must not be used.
bool SqliteStorage::takeStakes(int64_t gameId, const std::vector<int64_t>& playerIds, int64_t stake,
                               std::vector<int64_t>& balances) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    int64_t now = unixNow();
    balances.clear();
    for (int64_t id : playerIds) {
        // The round: the stakes this game took from the player before.
        CoinChange change = applyCoinChange(id, -stake, "duel-stake", gameId, now, NEXT_ROUND);
        if (!change.ok) return false;
        // The round goes into the hold, so that the payout or refund can write it to the ledger
        // again.
        hold(gameId, id, HeldKind::DuelStake, stake, now / 86400, change.round);
        balances.push_back(change.balance);
    }
    tx.commit();
    return true;
}

// Settles both sides in one transaction: a refusal on the second side also undoes the payout,
// results and rankings of the first.
bool SqliteStorage::settleDuel(const DuelSettlement& settlement) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // A settlement without an end time counts as ended now. The day derived from this decides
    // which daily and weekly boards the duel belongs to.
    int64_t now = settlement.endedAt ? settlement.endedAt : unixNow();
    const int64_t day = now / 86400;
    for (const DuelSide* side : {&settlement.a, &settlement.b}) {
        // A bot gets no payout, statistics, duel record or ranking row.
        if (side->bot) continue;
        int64_t round = 0;
        {
            // The stake is released; only a stake still held is paid out or lost: a round whose
            // stakes were never taken, or one settled already, moves no coins.
            Statement released(db_, *cache_, "DELETE FROM held_coins WHERE game_id = ? AND player_id = ? RETURNING round");
            // Deleting and reading the round are one step, so the same hold cannot pay twice: a
            // second settlement finds no row, and is refused if it would move coins.
            released.bind(1, settlement.gameId).bind(2, side->playerId);
            const bool held = released.step();
            round = held ? released.integer(0) : 0;
            released.run();
            // A side with no payout and no coin change may go on without a hold, and its result is
            // still recorded.
            if (!held && (side->payout > 0 || side->coinChange != 0)) {
                engine::log("storage: duel %lld refused: player %lld has no stake held",
                            static_cast<long long>(settlement.gameId), static_cast<long long>(side->playerId));
                return false;
            }
        }
        {
            // Payout, experience and level in one statement.
            Statement paid(db_, *cache_,
                           "UPDATE players SET coin = coin + ?1, experience = experience + ?2,"
                           " level = MIN(99, 1 + MAX(experience + ?2, 0) / 100) WHERE id = ?3 AND coin + ?1 >= 0"
                           " RETURNING coin");
            // The level is worked out from experience + ?2, not from the new column value, because
            // an UPDATE computes its right-hand sides from the old row. With 180 experience and a
            // gain of 40, the level is 1 + 220 / 100 = 3.
            paid.bind(1, side->payout).bind(2, side->experience).bind(3, side->playerId);
            if (!paid.step()) {
                engine::log("storage: duel %lld refused: payout to unknown player %lld",
                            static_cast<long long>(settlement.gameId), static_cast<long long>(side->playerId));
                return false;
            }
            const int64_t balance = paid.integer(0);
            paid.run();
            // A payout of 0 leaves the balance alone, so it gets no ledger row. Otherwise the row
            // repeats the stake's round, and ledger_once refuses a second payout for it.
            if (side->payout != 0)
                Statement(db_, *cache_,
                          "INSERT INTO ledger(player_id, delta, balance, reason, game_id, at, round)"
                          " VALUES(?, ?, ?, ?, ?, ?, ?)")
                    .bind(1, side->playerId).bind(2, side->payout).bind(3, balance).bind(4, "duel-payout")
                    .bind(5, settlement.gameId).bind(6, now).bind(7, round).run();
        }
        addResult(side->playerId, GameMode::Challenge, side->won, side->lost);
        Statement(db_, *cache_, "INSERT INTO duels(game_id, player_id, points, coin_change, ended_at) VALUES(?, ?, ?, ?, ?)")
            .bind(1, settlement.gameId).bind(2, side->playerId).bind(3, side->points).bind(4, side->coinChange)
            .bind(5, now).run();
        // The daily score adds up gains only: a player who wins 40 and then loses 50 on one day
        // has 40 coins and 2 plays on the board.
        Statement(db_, *cache_,
                  "INSERT INTO rank_days(day, player_id, coins, plays) VALUES(?, ?, ?, 1) ON CONFLICT(day, player_id)"
                  " DO UPDATE SET coins = rank_days.coins + excluded.coins, plays = rank_days.plays + 1")
            .bind(1, day).bind(2, side->playerId).bind(3, std::max<int64_t>(side->coinChange, 0)).run();
        // Weekly rows are keyed by the day number of the week's Monday, the same value the board
        // reads use as the period.
        Statement(db_, *cache_,
                  "INSERT INTO rank_weeks(week, player_id, plays) VALUES(?, ?, 1) ON CONFLICT(week, player_id)"
                  " DO UPDATE SET plays = rank_weeks.plays + 1")
            .bind(1, weekOf(day)).bind(2, side->playerId).run();
    }
    tx.commit();
    return true;
}

// Checks the daily cap, takes the fee, holds it and counts the start, all in one transaction. Each
// early return leaves before the commit and so writes nothing.
MissionStart SqliteStorage::startMission(int64_t playerId, int64_t gameId, int64_t fee, int64_t day, int dailyCap) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    {
        Statement count(db_, *cache_, "SELECT starts FROM mission_starts WHERE player_id = ? AND day = ?");
        count.bind(1, playerId).bind(2, day);
        // With a cap of 3, a player with 2 starts may start once more; at 3 the answer is
        // DailyCapReached, with 0 in place of the balance.
        if ((count.step() ? count.integer(0) : 0) >= dailyCap) return {MissionStart::Outcome::DailyCapReached, 0};
    }
    int64_t balance = 0;
    {
        // Its own scope: applyCoinChange runs the same cached statement.
        Statement read(db_, *cache_, "SELECT coin FROM players WHERE id = ?");
        read.bind(1, playerId);
        if (!read.step()) return {};
        balance = read.integer(0);
    }
    if (fee > 0) {
        CoinChange change = applyCoinChange(playerId, -fee, "mission-fee", gameId, unixNow());
        // Reports the balance read above, which is still right because the refused fee took
        // nothing.
        if (!change.ok) return {MissionStart::Outcome::NotEnoughCoins, balance};
        balance = change.balance;
    }
    // Held even when free: finishMission pays a reward only for a start it holds.
    hold(gameId, playerId, HeldKind::MissionFee, fee, day);
    Statement(db_, *cache_,
              "INSERT INTO mission_starts(player_id, day, starts) VALUES(?, ?, 1)"
              " ON CONFLICT(player_id, day) DO UPDATE SET starts = starts + 1")
        .bind(1, playerId).bind(2, day).run();
    tx.commit();
    return {MissionStart::Outcome::Started, balance};
}

int SqliteStorage::missionsStarted(int64_t playerId, int64_t day) {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, "SELECT starts FROM mission_starts WHERE player_id = ? AND day = ?");
    s.bind(1, playerId).bind(2, day);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

std::vector<HeldCoins> SqliteStorage::heldCoins() {
    std::lock_guard lock(mutex_);
    std::vector<HeldCoins> held;
    Statement s(db_, *cache_, "SELECT game_id, player_id, kind, amount FROM held_coins ORDER BY game_id, player_id");
    while (s.step())
        held.push_back({s.integer(0), s.integer(1), static_cast<HeldKind>(s.integer(2)), s.integer(3)});
    return held;
}

// Gives back whatever held_coins still lists and empties it, in one transaction. A second run
// finds no rows and returns an empty list, so nothing is given back twice.
std::vector<HeldCoins> SqliteStorage::refundUnsettled() {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    std::vector<HeldCoins> given;
    std::vector<int64_t> days, rounds;
    {
        Statement s(db_, *cache_,
                    "SELECT game_id, player_id, kind, amount, day, round FROM held_coins ORDER BY game_id, player_id");
        // The rows are copied out first, so that the reading is finished before the same table is
        // emptied. days and rounds run parallel to given, as HeldCoins is filled here without
        // them.
        while (s.step()) {
            given.push_back({s.integer(0), s.integer(1), static_cast<HeldKind>(s.integer(2)), s.integer(3)});
            days.push_back(s.integer(4));
            rounds.push_back(s.integer(5));
        }
    }
    int64_t now = unixNow();
    for (size_t i = 0; i < given.size(); ++i) {
        const HeldCoins& h = given[i];
        bool mission = h.kind == HeldKind::MissionFee;
        // A free mission is held with amount 0: it needs no refund row, but its start is still
        // taken off the daily count below. A refund that fails throws, and the whole recovery is
        // rolled back.
        if (h.amount != 0 &&
            !applyCoinChange(h.playerId, h.amount, mission ? "mission-refund" : "duel-refund", h.gameId, now, rounds[i]).ok)
            throw std::runtime_error("refund to unknown player " + std::to_string(h.playerId));
        // The count is lowered for the day stored with the hold, which may be earlier than today,
        // so an abandoned mission does not use up the cap.
        if (mission)
            Statement(db_, *cache_,
                      "UPDATE mission_starts SET starts = MAX(starts - 1, 0) WHERE player_id = ? AND day = ?")
                .bind(1, h.playerId).bind(2, days[i]).run();
    }
    Statement(db_, *cache_, "DELETE FROM held_coins").run();
    tx.commit();
    return given;
}

// Pays a won mission, records the result and releases the hold. A lost mission, or a win without
// reward, moves no coins and returns the current balance, and the fee stays spent.
CoinChange SqliteStorage::finishMission(int64_t playerId, int64_t gameId, bool won, int64_t reward) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    CoinChange change;
    if (won && reward > 0) {
        // A reward only for a mission whose start (and fee) is still held: one whose start was
        // lost, or that was settled or given back already, pays nothing.
        Statement held(db_, *cache_,
                       "SELECT COUNT(*) FROM held_coins WHERE game_id = ? AND player_id = ? AND kind = ?");
        held.bind(1, gameId).bind(2, playerId).bind(3, static_cast<int64_t>(HeldKind::MissionFee));
        if (!held.step() || held.integer(0) == 0) {
            engine::log("storage: mission %lld refused: player %lld has no fee held", static_cast<long long>(gameId),
                        static_cast<long long>(playerId));
            return {};
        }
        change = applyCoinChange(playerId, reward, "mission", gameId, unixNow());
        if (!change.ok) return change;
    } else {
        Statement read(db_, *cache_, "SELECT coin FROM players WHERE id = ?");
        read.bind(1, playerId);
        if (!read.step()) return {};
        change = {true, read.integer(0)};
    }
    addResult(playerId, GameMode::Mission, won, !won);
    // With the hold gone, a second win for this game is refused and refundUnsettled will not
    // return the fee.
    Statement(db_, *cache_, "DELETE FROM held_coins WHERE game_id = ? AND player_id = ?").bind(1, gameId).bind(2, playerId).run();
    tx.commit();
    return change;
}

int64_t SqliteStorage::newGameId(int kind) {
    std::lock_guard lock(mutex_);
    Statement(db_, *cache_, "INSERT INTO games(kind, created_at) VALUES(?, ?)").bind(1, kind).bind(2, unixNow()).run();
    // The id belongs to the connection's last insert; the mutex, still held here, keeps another
    // thread's insert from coming between.
    return sqlite3_last_insert_rowid(db_);
}

int64_t SqliteStorage::lastGameId() {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, "SELECT COALESCE(MAX(id), 0) FROM games");
    int64_t last = s.step() ? s.integer(0) : 0;
    // AUTOINCREMENT never hands out an id twice, even one whose row is gone.
    Statement sequence(db_, *cache_, "SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'games'");
    // The sequence may be ahead of the table: if the highest row left is 7 but 9 was handed out
    // before, the answer is 9.
    return std::max(last, sequence.step() ? sequence.integer(0) : 0);
}

// Stores an id chosen by the caller; one already present breaks the primary key and throws. A
// higher id also raises the AUTOINCREMENT sequence, so after recording 500 as the highest,
// newGameId goes on from 501.
void SqliteStorage::recordGame(int64_t id, int kind) {
    std::lock_guard lock(mutex_);
    Statement(db_, *cache_, "INSERT INTO games(id, kind, created_at) VALUES(?, ?, ?)")
        .bind(1, id).bind(2, kind).bind(3, unixNow()).run();
}

// Runs many changes as one commit. The open transaction makes each Transaction inside a savepoint,
// and the mutex, held throughout, keeps other threads' calls out of the batch. False means that
// nothing was stored, even if single changes reported success, so their results count only after
// true.
bool SqliteStorage::runBatch(const std::function<void()>& changes) {
    std::lock_guard lock(mutex_);
    exec(db_, "BEGIN IMMEDIATE");
    try {
        changes();
    } catch (...) {
        // An exception that leaves the callback drops the whole batch, not just the change that
        // threw, and goes on to the caller.
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // A disk or memory failure may have rolled the whole transaction back already.
    if (sqlite3_get_autocommit(db_) != 0) return false;
    // Called directly instead of through exec, so that a failed commit is rolled back and returned
    // as false, not thrown.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        engine::log("storage: batch commit failed: %s", sqlite3_errmsg(db_));
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

std::vector<StatisticRow> SqliteStorage::statistics(int64_t playerId) {
    std::lock_guard lock(mutex_);
    std::vector<StatisticRow> rows;
    // A player without games still gets a row of zeros for modes 1 to 3. Stored modes outside that
    // range are skipped, which keeps the index mode - 1 in bounds.
    for (int mode = 1; mode <= 3; ++mode) rows.push_back({mode, 0, 0});
    Statement s(db_, *cache_, "SELECT mode, wins, losses FROM statistics WHERE player_id = ? ORDER BY mode");
    s.bind(1, playerId);
    while (s.step()) {
        int mode = static_cast<int>(s.integer(0));
        if (mode >= 1 && mode <= 3) rows[mode - 1] = {mode, static_cast<int>(s.integer(1)), static_cast<int>(s.integer(2))};
    }
    return rows;
}

std::vector<RankRow> SqliteStorage::ranking(int kind, int64_t since, int limit) {
    std::lock_guard lock(mutex_);
    std::vector<RankRow> rows;
    // Read in the board index's order: the first `limit` entries, no sort.
    Statement s(db_, *cache_,
                kind == 1 ? "SELECT r.player_id, p.name, p.level, r.coins, r.plays FROM rank_days r"
                            " JOIN players p ON p.id = r.player_id WHERE r.day = ?"
                            " ORDER BY r.coins DESC, r.plays DESC, r.player_id LIMIT ?"
                          : "SELECT r.player_id, p.name, p.level, r.plays, r.plays FROM rank_weeks r"
                            " JOIN players p ON p.id = r.player_id WHERE r.week = ?"
                            " ORDER BY r.plays DESC, r.player_id LIMIT ?");
    // since is in seconds and is cut down to its day number. Weekly rows are stored under their
    // Monday, so for a week it has to lie within that Monday to find them.
    s.bind(1, since / 86400).bind(2, limit);
    while (s.step()) {
        RankRow r;
        r.userId = s.integer(0);
        // The rank is the position in the list, so equal scores still get different ranks, decided
        // by plays and then by the lower id.
        r.rank = static_cast<int>(rows.size()) + 1;
        r.name = s.text(1);
        r.level = static_cast<int>(s.integer(2));
        r.score = s.integer(3);
        r.playCount = static_cast<int>(s.integer(4));
        rows.push_back(r);
    }
    return rows;
}

// Counts the rows above the player and adds one. High places are counted live; deep ones come from
// the snapshot, so that a request does not have to walk most of a large board.
RankRow SqliteStorage::rankOf(int64_t playerId, int kind, int64_t since) {
    std::lock_guard lock(mutex_);
    RankRow row;
    row.userId = playerId;
    if (auto p = player(playerId)) {
        row.name = p->name;
        row.level = p->level;
    }
    const int64_t period = since / 86400;
    RankKey key{0, 0, playerId};
    {
        Statement own(db_, *cache_,
                      kind == 1 ? "SELECT coins, plays FROM rank_days WHERE day = ? AND player_id = ?"
                                : "SELECT plays, plays FROM rank_weeks WHERE week = ? AND player_id = ?");
        own.bind(1, period).bind(2, playerId);
        // The name and level are filled in already, while the rank keeps its default.
        if (!own.step()) return row;  // no duel in the period: unranked
        key.score = own.integer(0);
        key.plays = own.integer(1);
    }
    row.score = key.score;
    row.playCount = static_cast<int>(key.plays);
    // The rows above, counted in three index ranges (a higher score; the same score and more
    // plays; the same of both and a lower id), each up to the live ranks.
    auto countAbove = [&](bool capped) {
        std::string sql = kind == 1 ? std::string(RANK_ABOVE_SQL_DAYS) : std::string(RANK_ABOVE_SQL_WEEKS);
        if (!capped) sql = uncappedRankCount(sql);
        Statement count(db_, *cache_, sql);
        count.bind(1, period).bind(2, key.score).bind(3, key.plays).bind(4, playerId).bind(5, RankSnapshot::LIVE_RANKS);
        return count.step() ? count.integer(0) : 0;
    };
    // With 3 higher scores, 2 equal scores with more plays and 1 full tie with a lower id, the
    // count is 6 and the rank 7. A total under the limit means that no range was cut, so it is
    // exact.
    int64_t above = countAbove(true);
    if (above >= RankSnapshot::LIVE_RANKS) {
        // A total that reached the limit may have been cut and says only that the player is deep
        // on the board. If an older snapshot says 950, the result is raised to 1000, so the rank
        // shown is 1001 and does not clash with the live ones.
        std::optional<int64_t> snapshot = ranks_ ? ranks_->above(kind, period, key) : std::nullopt;
        // Deep on the board: as of the last snapshot (never inside the live ranks); before the
        // first snapshot of the period, counted whole.
        above = snapshot ? std::max<int64_t>(*snapshot, RankSnapshot::LIVE_RANKS) : countAbove(false);
    }
    row.rank = static_cast<int>(above + 1);
    return row;
}

int SqliteStorage::rewardClaims(int64_t playerId, int kind, int64_t day) {
    std::lock_guard lock(mutex_);
    Statement s(db_, *cache_, "SELECT claims FROM reward_claims WHERE player_id = ? AND kind = ? AND day = ?");
    s.bind(1, playerId).bind(2, kind).bind(3, day);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

// Counts the claim and pays it in one transaction. A claim past the limit gets a default
// CoinChange, and if the coins are refused the counted claim is undone as well.
CoinChange SqliteStorage::claimReward(int64_t playerId, int kind, int64_t day, int maxClaims, int64_t coins) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Statement s(db_, *cache_, "SELECT claims FROM reward_claims WHERE player_id = ? AND kind = ? AND day = ?");
    s.bind(1, playerId).bind(2, kind).bind(3, day);
    int claims = s.step() ? static_cast<int>(s.integer(0)) : 0;
    if (claims >= maxClaims) return {};
    Statement(db_, *cache_,
              "INSERT INTO reward_claims(player_id, kind, day, claims) VALUES(?, ?, ?, 1)"
              " ON CONFLICT(player_id, kind, day) DO UPDATE SET claims = claims + 1")
        .bind(1, playerId).bind(2, kind).bind(3, day).run();
    // The kind becomes part of the ledger reason, such as "reward-2". Game id 0 keeps the row out
    // of ledger_once, so the same reward can be paid again on another claim.
    CoinChange change = applyCoinChange(playerId, coins, "reward-" + std::to_string(kind), 0, unixNow());
    if (change.ok) tx.commit();
    return change;
}

// Pays for each friend name the player has not been rewarded for before, up to the daily cap, and
// returns the coins granted. Names and coins are stored together.
int64_t SqliteStorage::rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day,
                                            int dailyCap, int64_t coinsPerFriend) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Statement count(db_, *cache_, "SELECT COUNT(*) FROM invited_friends WHERE player_id = ? AND day = ?");
    count.bind(1, playerId).bind(2, day);
    int today = count.step() ? static_cast<int>(count.integer(0)) : 0;
    int fresh = 0;
    for (const std::string& name : names) {
        // With a cap of 5 and 3 names already stored today, the loop ends after 2 new ones. Names
        // not reached are not stored and can still count on a later day.
        if (today + fresh >= dailyCap) break;
        if (name.empty()) continue;
        Statement(db_, *cache_, "INSERT OR IGNORE INTO invited_friends(player_id, name, day) VALUES(?, ?, ?)")
            .bind(1, playerId).bind(2, name).bind(3, day).run();
        // The key is player and name without the day, so a name from an earlier day or one
        // repeated in the list is ignored, changes no row and earns nothing.
        if (sqlite3_changes(db_) == 1) ++fresh;
    }
    int64_t granted = fresh * coinsPerFriend;
    if (granted > 0 && !applyCoinChange(playerId, granted, "invite", 0, unixNow()).ok) return 0;
    tx.commit();
    return granted;
}

// Grants a store order once. The purchase row and the coins commit together, so a repeated request
// for the same order pays nothing more.
PurchaseGrant SqliteStorage::grantPurchase(int64_t playerId, const std::string& order, const std::string& pack,
                                           int64_t coins) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    PurchaseGrant grant;
    Statement(db_, *cache_,
              "INSERT OR IGNORE INTO store_purchases(store_order, player_id, pack, coins, granted_at)"
              " SELECT ?, id, ?, ?, ? FROM players WHERE id = ?")
        .bind(1, order).bind(2, pack).bind(3, coins).bind(4, unixNow()).bind(5, playerId).run();
    // No row was inserted either because the order is already stored or because the SELECT found
    // no such player. Looking up the player tells the two apart: an unknown one gets the default
    // grant, a known one AlreadyGranted with the current balance.
    if (sqlite3_changes(db_) == 0) {
        Statement known(db_, *cache_, "SELECT coin FROM players WHERE id = ?");
        known.bind(1, playerId);
        if (!known.step()) return grant;
        grant.outcome = PurchaseGrant::Outcome::AlreadyGranted;
        grant.balance = known.integer(0);
        return grant;
    }
    CoinChange change = applyCoinChange(playerId, coins, "store-purchase", 0, unixNow());
    // Leaves without a commit, which removes the purchase row too, so the order can be tried
    // again.
    if (!change.ok) return grant;
    tx.commit();
    grant.outcome = PurchaseGrant::Outcome::Granted;
    grant.balance = change.balance;
    return grant;
}

// A registration id has one owner: storing it again under another name moves it there. There is no
// refusal, since a database error is thrown.
bool SqliteStorage::storePushToken(const std::string& name, const std::string& regId, const std::string& type) {
    std::lock_guard lock(mutex_);
    Statement(db_, *cache_,
              "INSERT INTO push_tokens(reg_id, name, type, updated_at) VALUES(?, ?, ?, ?)"
              " ON CONFLICT(reg_id) DO UPDATE SET name = excluded.name, type = excluded.type,"
              " updated_at = excluded.updated_at")
        .bind(1, regId).bind(2, name).bind(3, type).bind(4, unixNow()).run();
    return true;
}

}  // namespace server
