// The sandbox's one SQLite database, shared by its areas. Every use holds the lock for the
// whole of one piece of work (a query or a transaction), so the HTTP workers never interleave.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/storage/SqliteStatement.h"

namespace sandbox {

class SandboxDatabase {
public:
    explicit SandboxDatabase(const std::string& path);
    ~SandboxDatabase();
    SandboxDatabase(const SandboxDatabase&) = delete;
    SandboxDatabase& operator=(const SandboxDatabase&) = delete;

    // Runs work(db, statements) under the lock and returns what it returns.
    template <typename Work>
    auto locked(Work&& work) {
        std::lock_guard lock(mutex_);
        return work(db_, *cache_);
    }

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<server::StatementCache> cache_;
};

}  // namespace sandbox
