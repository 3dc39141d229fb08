#include "server/storage/PostgresStorage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "engine/base/Log.h"
#include "server/storage/OpenStorage.h"

namespace server {

// One libpq connection: statements prepared on first use and kept, text parameters and results,
// transactions nested as savepoints. Errors are thrown as std::runtime_error.
class PgConnection {
public:
    class Result {
    public:
        explicit Result(PGresult* result) : result_(result) {}
        ~Result() { PQclear(result_); }
        Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        int rows() const { return PQntuples(result_); }
        bool empty() const { return rows() == 0; }
        int64_t integer(int row, int column) const {
            return PQgetisnull(result_, row, column) ? 0 : std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
        }
        std::string text(int row, int column) const {
            return std::string(PQgetvalue(result_, row, column),
                               static_cast<size_t>(PQgetlength(result_, row, column)));
        }
        int64_t affected() const { return std::strtoll(PQcmdTuples(result_), nullptr, 10); }
        const PGresult* raw() const { return result_; }

    private:
        PGresult* result_;
    };

    explicit PgConnection(const std::string& url) {
        conn_ = PQconnectdb(url.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string reason = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            while (!reason.empty() && reason.back() == '\n') reason.pop_back();
            throw std::runtime_error("cannot connect to " + redactedDatabaseUrl(url) + ": " + reason);
        }
        // Notices (an IF NOT EXISTS that found its table) are not errors.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PgConnection() { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs a statement with its parameters (as text); prepared on its first use.
    Result run(const std::string& sql, const std::vector<std::string>& params = {}) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            std::string name = "q" + std::to_string(prepared_.size() + 1);
            Result made(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
            check(made, sql);
            it = prepared_.emplace(sql, std::move(name)).first;
        }
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const std::string& p : params) values.push_back(p.c_str());
        ++statements_;
        Result result(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                     nullptr, nullptr, 0));
        check(result, sql);
        return result;
    }
    // Runs SQL text without parameters (schema changes, transaction control).
    void exec(const std::string& sql) {
        ++statements_;
        Result result(PQexec(conn_, sql.c_str()));
        check(result, sql);
    }
    bool inTransaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }
    bool failed() const { return PQtransactionStatus(conn_) == PQTRANS_INERROR; }
    bool broken() const { return PQstatus(conn_) != CONNECTION_OK; }
    int depth = 0;  // open transactions and savepoints
    uint64_t statements() const { return statements_; }

private:
    void check(const Result& result, const std::string& sql) {
        ExecStatusType status = PQresultStatus(result.raw());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        std::string message = result.raw() ? PQresultErrorMessage(result.raw()) : "";
        if (message.empty()) message = PQerrorMessage(conn_);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw std::runtime_error("postgresql: " + message + " in " + sql.substr(0, 120));
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
    uint64_t statements_ = 0;
};

namespace {

using Params = std::vector<std::string>;

std::string num(int64_t value) {
    return std::to_string(value);
}

// Rolls back unless committed; inside an open transaction it is a savepoint, so a refused
// change undoes only itself and the batch goes on.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& db) : db_(db), nested_(db.depth > 0) {
        db_.exec(nested_ ? "SAVEPOINT change" + num(db_.depth) : "BEGIN");
        ++db_.depth;
    }
    ~PgTransaction() {
        if (done_) return;
        --db_.depth;
        try {
            if (!nested_) db_.exec("ROLLBACK");
            else db_.exec("ROLLBACK TO SAVEPOINT change" + num(db_.depth) + "; RELEASE SAVEPOINT change" + num(db_.depth));
        } catch (const std::exception& error) {
            engine::log("storage: rollback failed: %s", error.what());
        }
    }
    void commit() {
        db_.exec(nested_ ? "RELEASE SAVEPOINT change" + num(db_.depth - 1) : "COMMIT");
        --db_.depth;
        done_ = true;
    }

private:
    PgConnection& db_;
    bool nested_;
    bool done_ = false;
};

// The SQLite migrations in PostgreSQL's dialect, one for one (the same numbers, tables, columns,
// keys and indexes).
const char* const MIGRATIONS[] = {
    // 1: accounts, the coin ledger, game ids, results
    R"sql(
    CREATE TABLE players(id BIGSERIAL PRIMARY KEY, login_type INTEGER NOT NULL,
        account TEXT NOT NULL, name TEXT NOT NULL, avatar TEXT NOT NULL,
        coin BIGINT NOT NULL CHECK(coin >= 0), level INTEGER NOT NULL DEFAULT 1,
        experience BIGINT NOT NULL DEFAULT 0, created_at BIGINT NOT NULL, UNIQUE(login_type, account));
    CREATE TABLE ledger(id BIGSERIAL PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),
        delta BIGINT NOT NULL, balance BIGINT NOT NULL, reason TEXT NOT NULL, game_id BIGINT NOT NULL,
        at BIGINT NOT NULL);
    CREATE INDEX ledger_player_at ON ledger(player_id, at);
    CREATE TABLE games(id BIGINT PRIMARY KEY, kind INTEGER NOT NULL, created_at BIGINT NOT NULL);
    CREATE TABLE statistics(player_id BIGINT NOT NULL, mode INTEGER NOT NULL, wins INTEGER NOT NULL DEFAULT 0,
        losses INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(player_id, mode));
    CREATE TABLE duels(game_id BIGINT NOT NULL, player_id BIGINT NOT NULL, points INTEGER NOT NULL,
        coin_change BIGINT NOT NULL, ended_at BIGINT NOT NULL);
    CREATE INDEX duels_ended ON duels(ended_at, player_id);
    )sql",
    // 2: reward offers and invited friends
    R"sql(
    CREATE TABLE reward_claims(player_id BIGINT NOT NULL, kind INTEGER NOT NULL, day BIGINT NOT NULL,
        claims INTEGER NOT NULL, PRIMARY KEY(player_id, kind, day));
    CREATE TABLE invited_friends(player_id BIGINT NOT NULL, name TEXT NOT NULL, day BIGINT NOT NULL,
        PRIMARY KEY(player_id, name));
    )sql",
    // 3: push registrations
    R"sql(
    CREATE TABLE push_tokens(reg_id TEXT PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL,
        updated_at BIGINT NOT NULL);
    )sql",
    // 4: coins held by unsettled games, missions started per day (no database of this backend
    // predates held coins: nothing to carry over)
    R"sql(
    CREATE TABLE held_coins(game_id BIGINT NOT NULL, player_id BIGINT NOT NULL REFERENCES players(id),
        kind INTEGER NOT NULL, amount BIGINT NOT NULL, day BIGINT NOT NULL, PRIMARY KEY(game_id, player_id));
    CREATE TABLE mission_starts(player_id BIGINT NOT NULL, day BIGINT NOT NULL, starts INTEGER NOT NULL,
        PRIMARY KEY(player_id, day));
    )sql",
    // 5: store purchases granted, one row per store order
    R"sql(
    CREATE TABLE store_purchases(store_order TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),
        pack TEXT NOT NULL, coins BIGINT NOT NULL, granted_at BIGINT NOT NULL);
    )sql",
    // 6: the rankings' own rows, one per player and period, indexed in each board's order
    R"sql(
    CREATE TABLE rank_days(day BIGINT NOT NULL, player_id BIGINT NOT NULL, coins BIGINT NOT NULL,
        plays BIGINT NOT NULL, PRIMARY KEY(day, player_id));
    CREATE INDEX rank_days_board ON rank_days(day, coins DESC, plays DESC, player_id);
    CREATE TABLE rank_weeks(week BIGINT NOT NULL, player_id BIGINT NOT NULL, plays BIGINT NOT NULL,
        PRIMARY KEY(week, player_id));
    CREATE INDEX rank_weeks_board ON rank_weeks(week, plays DESC, player_id);
    INSERT INTO rank_days(day, player_id, coins, plays)
        SELECT ended_at / 86400, player_id, SUM(GREATEST(coin_change, 0)), COUNT(*)
        FROM duels GROUP BY ended_at / 86400, player_id;
    INSERT INTO rank_weeks(week, player_id, plays)
        SELECT ended_at / 86400 - (ended_at / 86400 + 3) % 7, player_id, COUNT(*)
        FROM duels GROUP BY ended_at / 86400 - (ended_at / 86400 + 3) % 7, player_id;
    )sql",
    // 7: a game's ledger rows are unique by (game, player, reason, round), the round of the stake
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

const char* const PLAYER_COLUMNS = "id, login_type, account, name, avatar, coin, level, experience";

PlayerRecord readPlayer(const PgConnection::Result& r, int row) {
    PlayerRecord p;
    p.id = r.integer(row, 0);
    p.loginType = static_cast<int>(r.integer(row, 1));
    p.account = r.text(row, 2);
    p.name = r.text(row, 3);
    p.avatar = r.text(row, 4);
    p.coin = r.integer(row, 5);
    p.level = static_cast<int>(r.integer(row, 6));
    p.experience = r.integer(row, 7);
    return p;
}

// The rows of a board above a player's (score $2, plays $3, id $4) in period $1, as three index
// ranges each cut at $5 rows (NULL: no cut).
const char* const RANK_ABOVE_DAYS =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM rank_days WHERE day = $1 AND coins > $2 LIMIT $5) a)"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM rank_days WHERE day = $1 AND coins = $2 AND plays > $3 LIMIT $5) b)"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM rank_days WHERE day = $1 AND coins = $2 AND plays = $3"
    " AND player_id < $4 LIMIT $5) c)";
const char* const RANK_ABOVE_WEEKS =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM rank_weeks WHERE week = $1 AND plays > $2 LIMIT $5) a)"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM rank_weeks WHERE week = $1 AND plays = $2 AND plays = $3"
    " AND player_id < $4 LIMIT $5) b)";

}  // namespace

PostgresStorage::PostgresStorage(const std::string& url, StorageTiming timing)
    : db_(std::make_unique<PgConnection>(url)) {
    db_->exec("SET client_min_messages = warning");
    migrate();
    rankDb_ = std::make_unique<PgConnection>(url);
    ranks_ = std::make_unique<RankSnapshot>([this](int kind, int64_t period) { return scanBoard(kind, period); },
                                            timing.rankSnapshotEvery);
    const int64_t day = unixNow() / 86400;
    ranks_->above(1, day, {});
    ranks_->above(3, weekOf(day), {});
}

uint64_t PostgresStorage::statementsRun() const {
    return db_->statements();
}

PostgresStorage::~PostgresStorage() {
    ranks_.reset();
}

void PostgresStorage::migrate() {
    std::lock_guard lock(mutex_);
    db_->exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
    const int count = static_cast<int>(sizeof(MIGRATIONS) / sizeof(MIGRATIONS[0]));
    const int current = schemaVersion();
    if (current > count)
        throw std::runtime_error("schema version " + num(current) + " is newer than this server knows (" + num(count) +
                                 "); run the server version that wrote it");
    for (int version = current + 1; version <= count; ++version) {
        PgTransaction tx(*db_);
        // Servers starting together on one database migrate one after the other.
        db_->exec("LOCK TABLE schema_version IN EXCLUSIVE MODE");
        if (db_->run("SELECT 1 FROM schema_version WHERE version = $1", {num(version)}).rows() > 0) {
            tx.commit();
            continue;
        }
        db_->exec(MIGRATIONS[version - 1]);
        db_->run("INSERT INTO schema_version(version, applied_at) VALUES($1, $2)", {num(version), num(unixNow())});
        tx.commit();
        engine::log("storage: applied schema migration %d", version);
    }
}

int PostgresStorage::schemaVersion() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(db_->run("SELECT COALESCE(MAX(version), 0) FROM schema_version").integer(0, 0));
}

int64_t PostgresStorage::ledgerSum(int64_t playerId) {
    std::lock_guard lock(mutex_);
    return db_->run("SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = $1", {num(playerId)}).integer(0, 0);
}

std::optional<std::string> PostgresStorage::pushTokenOwner(const std::string& regId) {
    std::lock_guard lock(mutex_);
    auto r = db_->run("SELECT name FROM push_tokens WHERE reg_id = $1", {regId});
    if (r.empty()) return std::nullopt;
    return r.text(0, 0);
}

PlayerRecord PostgresStorage::loginPlayer(int loginType, const std::string& account, const std::string& name,
                                          int64_t startingCoins, const std::string& avatar) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    {
        auto r = db_->run(std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE login_type = $1 AND account = $2",
                          {num(loginType), account});
        if (!r.empty()) {
            PlayerRecord p = readPlayer(r, 0);
            if (loginType == 2 && !name.empty() && name != p.name) {
                db_->run("UPDATE players SET name = $1 WHERE id = $2", {name, num(p.id)});
                p.name = name;
            }
            tx.commit();
            return p;
        }
    }
    const int64_t now = unixNow();
    // A login of the same new account by another server at the same moment finds the row.
    auto inserted = db_->run(
        "INSERT INTO players(login_type, account, name, avatar, coin, created_at) VALUES($1, $2, $3, $4, 0, $5)"
        " ON CONFLICT(login_type, account) DO NOTHING RETURNING id",
        {num(loginType), account, name, avatar, num(now)});
    if (inserted.empty()) {
        tx.commit();
        return loginPlayer(loginType, account, name, startingCoins, avatar);
    }
    const int64_t id = inserted.integer(0, 0);
    if (name.empty()) db_->run("UPDATE players SET name = $1 WHERE id = $2", {"Player" + num(id), num(id)});
    if (startingCoins > 0) applyCoinChange(id, startingCoins, "welcome", 0, now);
    auto r = db_->run(std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE id = $1", {num(id)});
    PlayerRecord p = readPlayer(r, 0);
    tx.commit();
    return p;
}

std::optional<PlayerRecord> PostgresStorage::player(int64_t id) {
    std::lock_guard lock(mutex_);
    auto r = db_->run(std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE id = $1", {num(id)});
    if (r.empty()) return std::nullopt;
    return readPlayer(r, 0);
}

bool PostgresStorage::setAvatar(int64_t id, const std::string& avatar) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    bool changed = db_->run("UPDATE players SET avatar = $1 WHERE id = $2", {avatar, num(id)}).affected() == 1;
    tx.commit();
    return changed;
}

int64_t PostgresStorage::balanceOf(int64_t playerId, bool& known) {
    auto r = db_->run("SELECT coin FROM players WHERE id = $1", {num(playerId)});
    known = !r.empty();
    return known ? r.integer(0, 0) : 0;
}

CoinChange PostgresStorage::applyCoinChange(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId,
                                            int64_t now, int64_t round) {
    // One statement: the balance changes only when it stays at or above zero (the row is locked
    // until the commit), and the ledger row records the new balance.
    auto r = db_->run(
        "WITH changed AS (UPDATE players SET coin = coin + $2 WHERE id = $1 AND coin + $2 >= 0 RETURNING id, coin)"
        " INSERT INTO ledger(player_id, delta, balance, reason, game_id, at, round)"
        " SELECT id, $2, coin, $3, $4, $5, $6 FROM changed RETURNING balance",
        {num(playerId), num(delta), reason, num(gameId), num(now), num(round)});
    if (!r.empty()) return {true, r.integer(0, 0)};
    bool known = false;
    int64_t balance = balanceOf(playerId, known);
    return known ? CoinChange{false, balance} : CoinChange{};
}

CoinChange PostgresStorage::changeCoins(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    CoinChange change = applyCoinChange(playerId, delta, reason, gameId, unixNow());
    if (change.ok) tx.commit();
    return change;
}

void PostgresStorage::addResult(int64_t playerId, GameMode mode, bool won, bool lost) {
    db_->run("INSERT INTO statistics(player_id, mode, wins, losses) VALUES($1, $2, $3, $4)"
             " ON CONFLICT(player_id, mode) DO UPDATE SET wins = statistics.wins + excluded.wins,"
             " losses = statistics.losses + excluded.losses",
             {num(playerId), num(static_cast<int64_t>(mode)), num(won ? 1 : 0), num(lost ? 1 : 0)});
}

void PostgresStorage::lockPlayers(std::vector<int64_t> playerIds) {
    std::lock_guard lock(mutex_);
    if (playerIds.empty()) return;
    std::sort(playerIds.begin(), playerIds.end());
    playerIds.erase(std::unique(playerIds.begin(), playerIds.end()), playerIds.end());
    std::string array = "{";
    for (size_t i = 0; i < playerIds.size(); ++i) array += (i ? "," : "") + num(playerIds[i]);
    array += "}";
    db_->run("SELECT id FROM players WHERE id = ANY($1::bigint[]) ORDER BY id FOR UPDATE", {array});
}

bool PostgresStorage::takeStakes(int64_t gameId, const std::vector<int64_t>& playerIds, int64_t stake,
                                 std::vector<int64_t>& balances) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    const int64_t now = unixNow();
    balances.clear();
    std::vector<int64_t> ordered = playerIds;
    std::sort(ordered.begin(), ordered.end());
    std::unordered_map<int64_t, int64_t> after;
    // Rows are locked in id order, whatever order the duel names its players in.
    for (int64_t id : ordered) {
        // The stake, its ledger row and the held coins in one statement.
        auto r = db_->run(
            "WITH changed AS (UPDATE players SET coin = coin - $2 WHERE id = $1 AND coin - $2 >= 0 RETURNING id, coin),"
            // The round: the stakes this game took from the player before ("game_id <> 0" lets
            // the count use the partial index ledger_once).
            " entry AS (INSERT INTO ledger(player_id, delta, balance, reason, game_id, at, round)"
            "   SELECT id, -$2, coin, 'duel-stake', $3, $4, (SELECT COUNT(*) FROM ledger"
            "   WHERE game_id = $3 AND game_id <> 0 AND player_id = $1 AND reason = 'duel-stake') FROM changed"
            "   RETURNING round)"
            " INSERT INTO held_coins(game_id, player_id, kind, amount, day, round)"
            "   SELECT $3, id, 1, $2, $5, (SELECT round FROM entry) FROM changed"
            " RETURNING (SELECT coin FROM changed)",
            {num(id), num(stake), num(gameId), num(now), num(now / 86400)});
        if (r.empty()) return false;
        after[id] = r.integer(0, 0);
    }
    for (int64_t id : playerIds) balances.push_back(after[id]);
    tx.commit();
    return true;
}

bool PostgresStorage::settleDuel(const DuelSettlement& settlement) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    const int64_t now = settlement.endedAt ? settlement.endedAt : unixNow();
    const int64_t day = now / 86400;
    std::vector<const DuelSide*> sides = {&settlement.a, &settlement.b};
    std::sort(sides.begin(), sides.end(), [](const DuelSide* x, const DuelSide* y) { return x->playerId < y->playerId; });
    for (const DuelSide* side : sides) {
        if (side->bot) continue;
        // One statement a side: the held stake released (a payout or a loss needs one: a round
        // never staked, or settled already, moves no coins), the payout with its ledger row,
        // experience and level, the result, the duel's record and both boards. No row back:
        // refused, and the savepoint undoes what the other parts wrote.
        auto r = db_->run(
            "WITH held AS (DELETE FROM held_coins WHERE game_id = $5 AND player_id = $1 RETURNING round),"
            " paid AS (UPDATE players SET coin = coin + $12, experience = experience + $2,"
            "   level = LEAST(99, 1 + GREATEST(experience + $2, 0) / 100)"
            "   WHERE id = $1 AND coin + $12 >= 0 AND (($12 <= 0 AND $7 = 0) OR EXISTS(SELECT 1 FROM held))"
            "   RETURNING id, coin),"
            " entry AS (INSERT INTO ledger(player_id, delta, balance, reason, game_id, at, round)"
            "   SELECT id, $12, coin, 'duel-payout', $5, $8, COALESCE((SELECT round FROM held), 0) FROM paid"
            "   WHERE $12 <> 0),"
            " result AS (INSERT INTO statistics(player_id, mode, wins, losses) VALUES($1, 3, $3, $4)"
            "   ON CONFLICT(player_id, mode) DO UPDATE SET wins = statistics.wins + excluded.wins,"
            "   losses = statistics.losses + excluded.losses),"
            " record AS (INSERT INTO duels(game_id, player_id, points, coin_change, ended_at)"
            "   VALUES($5, $1, $6, $7, $8)),"
            " board_day AS (INSERT INTO rank_days(day, player_id, coins, plays) VALUES($9, $1, $10, 1)"
            "   ON CONFLICT(day, player_id) DO UPDATE SET coins = rank_days.coins + excluded.coins,"
            "   plays = rank_days.plays + 1),"
            " board_week AS (INSERT INTO rank_weeks(week, player_id, plays) VALUES($11, $1, 1)"
            "   ON CONFLICT(week, player_id) DO UPDATE SET plays = rank_weeks.plays + 1)"
            " SELECT coin FROM paid",
            {num(side->playerId), num(side->experience), num(side->won ? 1 : 0), num(side->lost ? 1 : 0),
             num(settlement.gameId), num(side->points), num(side->coinChange), num(now), num(day),
             num(std::max<int64_t>(side->coinChange, 0)), num(weekOf(day)), num(side->payout)});
        if (r.empty()) {
            engine::log("storage: duel %lld refused: player %lld has no stake held or is unknown",
                        static_cast<long long>(settlement.gameId), static_cast<long long>(side->playerId));
            return false;
        }
    }
    tx.commit();
    return true;
}

MissionStart PostgresStorage::startMission(int64_t playerId, int64_t gameId, int64_t fee, int64_t day, int dailyCap) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    // Locked first: two starts of one player count one after the other.
    auto locked = db_->run("SELECT coin FROM players WHERE id = $1 FOR UPDATE", {num(playerId)});
    if (locked.empty()) return {};
    int64_t balance = locked.integer(0, 0);
    auto count = db_->run("SELECT starts FROM mission_starts WHERE player_id = $1 AND day = $2", {num(playerId), num(day)});
    if ((count.empty() ? 0 : count.integer(0, 0)) >= dailyCap) return {MissionStart::Outcome::DailyCapReached, 0};
    if (fee > 0) {
        CoinChange change = applyCoinChange(playerId, -fee, "mission-fee", gameId, unixNow());
        if (!change.ok) return {MissionStart::Outcome::NotEnoughCoins, balance};
        balance = change.balance;
    }
    // Held even when free: finishMission pays a reward only for a start it holds.
    db_->run("INSERT INTO held_coins(game_id, player_id, kind, amount, day) VALUES($1, $2, $3, $4, $5)",
             {num(gameId), num(playerId), num(static_cast<int64_t>(HeldKind::MissionFee)), num(fee), num(day)});
    db_->run("INSERT INTO mission_starts(player_id, day, starts) VALUES($1, $2, 1)"
             " ON CONFLICT(player_id, day) DO UPDATE SET starts = mission_starts.starts + 1",
             {num(playerId), num(day)});
    tx.commit();
    return {MissionStart::Outcome::Started, balance};
}

int PostgresStorage::missionsStarted(int64_t playerId, int64_t day) {
    std::lock_guard lock(mutex_);
    auto r = db_->run("SELECT starts FROM mission_starts WHERE player_id = $1 AND day = $2", {num(playerId), num(day)});
    return r.empty() ? 0 : static_cast<int>(r.integer(0, 0));
}

std::vector<HeldCoins> PostgresStorage::heldCoins() {
    std::lock_guard lock(mutex_);
    std::vector<HeldCoins> held;
    auto r = db_->run("SELECT game_id, player_id, kind, amount FROM held_coins ORDER BY game_id, player_id");
    for (int i = 0; i < r.rows(); ++i)
        held.push_back({r.integer(i, 0), r.integer(i, 1), static_cast<HeldKind>(r.integer(i, 2)), r.integer(i, 3)});
    return held;
}

std::vector<HeldCoins> PostgresStorage::refundUnsettled() {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    std::vector<HeldCoins> given;
    // Taken and deleted in one statement: what another server gives back is not given twice.
    auto r = db_->run("DELETE FROM held_coins RETURNING game_id, player_id, kind, amount, day, round");
    std::vector<int64_t> days, rounds;
    for (int i = 0; i < r.rows(); ++i) {
        given.push_back({r.integer(i, 0), r.integer(i, 1), static_cast<HeldKind>(r.integer(i, 2)), r.integer(i, 3)});
        days.push_back(r.integer(i, 4));
        rounds.push_back(r.integer(i, 5));
    }
    std::vector<size_t> order(given.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return given[x].gameId != given[y].gameId ? given[x].gameId < given[y].gameId : given[x].playerId < given[y].playerId;
    });
    const int64_t now = unixNow();
    std::vector<HeldCoins> sorted;
    for (size_t i : order) {
        const HeldCoins& h = given[i];
        const bool mission = h.kind == HeldKind::MissionFee;
        if (h.amount != 0 &&
            !applyCoinChange(h.playerId, h.amount, mission ? "mission-refund" : "duel-refund", h.gameId, now, rounds[i]).ok)
            throw std::runtime_error("refund to unknown player " + num(h.playerId));
        if (mission)
            db_->run("UPDATE mission_starts SET starts = GREATEST(starts - 1, 0) WHERE player_id = $1 AND day = $2",
                     {num(h.playerId), num(days[i])});
        sorted.push_back(h);
    }
    tx.commit();
    return sorted;
}

CoinChange PostgresStorage::finishMission(int64_t playerId, int64_t gameId, bool won, int64_t reward) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    CoinChange change;
    if (won && reward > 0) {
        // A reward only for a mission whose start (and fee) is still held: one whose start was
        // lost, or that was settled or given back already, pays nothing.
        if (db_->run("SELECT 1 FROM held_coins WHERE game_id = $1 AND player_id = $2 AND kind = $3 FOR UPDATE",
                     {num(gameId), num(playerId), num(static_cast<int64_t>(HeldKind::MissionFee))})
                .empty()) {
            engine::log("storage: mission %lld refused: player %lld has no fee held", static_cast<long long>(gameId),
                        static_cast<long long>(playerId));
            return {};
        }
        change = applyCoinChange(playerId, reward, "mission", gameId, unixNow());
        if (!change.ok) return change;
    } else {
        bool known = false;
        int64_t balance = balanceOf(playerId, known);
        if (!known) return {};
        change = {true, balance};
    }
    addResult(playerId, GameMode::Mission, won, !won);
    db_->run("DELETE FROM held_coins WHERE game_id = $1 AND player_id = $2", {num(gameId), num(playerId)});
    tx.commit();
    return change;
}

int64_t PostgresStorage::newGameId(int kind) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    db_->exec("LOCK TABLE games IN EXCLUSIVE MODE");
    auto r = db_->run("INSERT INTO games(id, kind, created_at) SELECT COALESCE(MAX(id), 0) + 1, $1, $2 FROM games"
                      " RETURNING id",
                      {num(kind), num(unixNow())});
    tx.commit();
    return r.integer(0, 0);
}

int64_t PostgresStorage::lastGameId() {
    std::lock_guard lock(mutex_);
    return db_->run("SELECT COALESCE(MAX(id), 0) FROM games").integer(0, 0);
}

void PostgresStorage::recordGame(int64_t id, int kind) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    db_->run("INSERT INTO games(id, kind, created_at) VALUES($1, $2, $3)", {num(id), num(kind), num(unixNow())});
    tx.commit();
}

bool PostgresStorage::runBatch(const std::function<void()>& changes) {
    std::lock_guard lock(mutex_);
    if (db_->broken()) {
        engine::log("storage: the database connection is lost; the batch is not kept");
        return false;
    }
    db_->exec("BEGIN");
    db_->depth = 1;
    try {
        changes();
    } catch (...) {
        db_->depth = 0;
        try {
            db_->exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    db_->depth = 0;
    if (db_->failed()) {
        db_->exec("ROLLBACK");
        return false;
    }
    try {
        db_->exec("COMMIT");
    } catch (const std::exception& error) {
        engine::log("storage: batch commit failed: %s", error.what());
        return false;
    }
    return true;
}

std::vector<StatisticRow> PostgresStorage::statistics(int64_t playerId) {
    std::lock_guard lock(mutex_);
    std::vector<StatisticRow> rows;
    for (int mode = 1; mode <= 3; ++mode) rows.push_back({mode, 0, 0});
    auto r = db_->run("SELECT mode, wins, losses FROM statistics WHERE player_id = $1 ORDER BY mode", {num(playerId)});
    for (int i = 0; i < r.rows(); ++i) {
        int mode = static_cast<int>(r.integer(i, 0));
        if (mode >= 1 && mode <= 3)
            rows[mode - 1] = {mode, static_cast<int>(r.integer(i, 1)), static_cast<int>(r.integer(i, 2))};
    }
    return rows;
}

std::vector<RankRow> PostgresStorage::ranking(int kind, int64_t since, int limit) {
    std::lock_guard lock(mutex_);
    std::vector<RankRow> rows;
    auto r = db_->run(kind == 1 ? "SELECT r.player_id, p.name, p.level, r.coins, r.plays FROM rank_days r"
                                  " JOIN players p ON p.id = r.player_id WHERE r.day = $1"
                                  " ORDER BY r.coins DESC, r.plays DESC, r.player_id LIMIT $2"
                                : "SELECT r.player_id, p.name, p.level, r.plays, r.plays FROM rank_weeks r"
                                  " JOIN players p ON p.id = r.player_id WHERE r.week = $1"
                                  " ORDER BY r.plays DESC, r.player_id LIMIT $2",
                      {num(since / 86400), num(limit)});
    for (int i = 0; i < r.rows(); ++i) {
        RankRow row;
        row.userId = r.integer(i, 0);
        row.rank = i + 1;
        row.name = r.text(i, 1);
        row.level = static_cast<int>(r.integer(i, 2));
        row.score = r.integer(i, 3);
        row.playCount = static_cast<int>(r.integer(i, 4));
        rows.push_back(row);
    }
    return rows;
}

RankRow PostgresStorage::rankOf(int64_t playerId, int kind, int64_t since) {
    std::lock_guard lock(mutex_);
    RankRow row;
    row.userId = playerId;
    if (auto p = player(playerId)) {
        row.name = p->name;
        row.level = p->level;
    }
    const int64_t period = since / 86400;
    auto own = db_->run(kind == 1 ? "SELECT coins, plays FROM rank_days WHERE day = $1 AND player_id = $2"
                                  : "SELECT plays, plays FROM rank_weeks WHERE week = $1 AND player_id = $2",
                        {num(period), num(playerId)});
    if (own.empty()) return row;
    RankKey key{own.integer(0, 0), own.integer(0, 1), playerId};
    row.score = key.score;
    row.playCount = static_cast<int>(key.plays);
    auto countAbove = [&](bool capped) {
        std::string sql = kind == 1 ? RANK_ABOVE_DAYS : RANK_ABOVE_WEEKS;
        return db_->run(sql,
                        {num(period), num(key.score), num(key.plays), num(playerId),
                         capped ? num(RankSnapshot::LIVE_RANKS) : num(INT64_MAX)})
            .integer(0, 0);
    };
    int64_t above = countAbove(true);
    if (above >= RankSnapshot::LIVE_RANKS) {
        std::optional<int64_t> snapshot = ranks_ ? ranks_->above(kind, period, key) : std::nullopt;
        above = snapshot ? std::max<int64_t>(*snapshot, RankSnapshot::LIVE_RANKS) : countAbove(false);
    }
    row.rank = static_cast<int>(above + 1);
    return row;
}

std::vector<RankKey> PostgresStorage::scanBoard(int kind, int64_t period) {
    // The snapshot thread's own connection: a committed state while commits go on.
    std::vector<RankKey> order;
    auto r = rankDb_->run(kind == 1 ? "SELECT coins, plays, player_id FROM rank_days WHERE day = $1"
                                      " ORDER BY coins DESC, plays DESC, player_id"
                                    : "SELECT plays, plays, player_id FROM rank_weeks WHERE week = $1"
                                      " ORDER BY plays DESC, player_id",
                          {num(period)});
    order.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) order.push_back({r.integer(i, 0), r.integer(i, 1), r.integer(i, 2)});
    return order;
}

int PostgresStorage::rewardClaims(int64_t playerId, int kind, int64_t day) {
    std::lock_guard lock(mutex_);
    auto r = db_->run("SELECT claims FROM reward_claims WHERE player_id = $1 AND kind = $2 AND day = $3",
                      {num(playerId), num(kind), num(day)});
    return r.empty() ? 0 : static_cast<int>(r.integer(0, 0));
}

CoinChange PostgresStorage::claimReward(int64_t playerId, int kind, int64_t day, int maxClaims, int64_t coins) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    // Counted and raised in one statement: no second claim slips in between.
    auto r = db_->run("INSERT INTO reward_claims(player_id, kind, day, claims) VALUES($1, $2, $3, 1)"
                      " ON CONFLICT(player_id, kind, day) DO UPDATE SET claims = reward_claims.claims + 1"
                      " WHERE reward_claims.claims < $4 RETURNING claims",
                      {num(playerId), num(kind), num(day), num(maxClaims)});
    if (r.empty() || r.integer(0, 0) > maxClaims) return {};
    CoinChange change = applyCoinChange(playerId, coins, "reward-" + num(kind), 0, unixNow());
    if (change.ok) tx.commit();
    return change;
}

int64_t PostgresStorage::rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day,
                                              int dailyCap, int64_t coinsPerFriend) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    if (db_->run("SELECT 1 FROM players WHERE id = $1 FOR UPDATE", {num(playerId)}).empty()) return 0;
    int today = static_cast<int>(
        db_->run("SELECT COUNT(*) FROM invited_friends WHERE player_id = $1 AND day = $2", {num(playerId), num(day)})
            .integer(0, 0));
    int fresh = 0;
    for (const std::string& name : names) {
        if (today + fresh >= dailyCap) break;
        if (name.empty()) continue;
        if (db_->run("INSERT INTO invited_friends(player_id, name, day) VALUES($1, $2, $3) ON CONFLICT DO NOTHING",
                     {num(playerId), name, num(day)})
                .affected() == 1)
            ++fresh;
    }
    int64_t granted = fresh * coinsPerFriend;
    if (granted > 0 && !applyCoinChange(playerId, granted, "invite", 0, unixNow()).ok) return 0;
    tx.commit();
    return granted;
}

PurchaseGrant PostgresStorage::grantPurchase(int64_t playerId, const std::string& order, const std::string& pack,
                                             int64_t coins) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    PurchaseGrant grant;
    auto inserted = db_->run("INSERT INTO store_purchases(store_order, player_id, pack, coins, granted_at)"
                             " SELECT $1, id, $2, $3, $4 FROM players WHERE id = $5 ON CONFLICT DO NOTHING",
                             {order, pack, num(coins), num(unixNow()), num(playerId)});
    if (inserted.affected() == 0) {
        bool known = false;
        int64_t balance = balanceOf(playerId, known);
        if (!known) return grant;
        grant.outcome = PurchaseGrant::Outcome::AlreadyGranted;
        grant.balance = balance;
        return grant;
    }
    CoinChange change = applyCoinChange(playerId, coins, "store-purchase", 0, unixNow());
    if (!change.ok) return grant;
    tx.commit();
    grant.outcome = PurchaseGrant::Outcome::Granted;
    grant.balance = change.balance;
    return grant;
}

bool PostgresStorage::storePushToken(const std::string& name, const std::string& regId, const std::string& type) {
    std::lock_guard lock(mutex_);
    PgTransaction tx(*db_);
    db_->run("INSERT INTO push_tokens(reg_id, name, type, updated_at) VALUES($1, $2, $3, $4)"
             " ON CONFLICT(reg_id) DO UPDATE SET name = excluded.name, type = excluded.type,"
             " updated_at = excluded.updated_at",
             {regId, name, type, num(unixNow())});
    tx.commit();
    return true;
}

}  // namespace server
