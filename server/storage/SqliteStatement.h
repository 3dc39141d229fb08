// The small SQLite layer shared by the game server's storage and the sandbox services: a cache of
// prepared statements, a statement with bound parameters, a plain exec and a transaction that
// rolls back unless committed. Errors are thrown as std::runtime_error.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace server {

// Prepared statements are kept for the connection's life: preparing costs more than running.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() {
        for (auto& [sql, stmt] : statements_)
            sqlite3_finalize(stmt);
    }
    sqlite3_stmt* get(const char* sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end())
            return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// A prepared statement with bound parameters; every query goes through it.
class Statement {
public:
    Statement(sqlite3* db, StatementCache& cache, const char* sql) : db_(db), stmt_(cache.get(sql)) {}
    Statement(sqlite3* db, StatementCache& cache, const std::string& sql) : Statement(db, cache, sql.c_str()) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& value) {
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    }
    void run() {
        while (step()) {
        }
    }
    int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        const unsigned char* t = sqlite3_column_text(stmt_, column);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, column)) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// Opens (creating it when missing) a database for use from several threads, with a 5 s busy
// wait; throws with the path and SQLite's reason.
inline sqlite3* openDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

inline void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

// Rolls back unless committed, so that an exception or an early refusal writes nothing. Inside
// a batch (an open transaction) it is a savepoint: a refused change undoes only itself and the
// batch commits the rest.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db), nested_(sqlite3_get_autocommit(db) == 0) {
        exec(db_, nested_ ? "SAVEPOINT change" : "BEGIN IMMEDIATE");
    }
    ~Transaction() {
        if (done_) return;
        if (!nested_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        else if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK TO change; RELEASE change", nullptr, nullptr, nullptr);
    }
    void commit() {
        exec(db_, nested_ ? "RELEASE change" : "COMMIT");
        done_ = true;
    }

private:
    sqlite3* db_;
    bool nested_;
    bool done_ = false;
};

}  // namespace server
