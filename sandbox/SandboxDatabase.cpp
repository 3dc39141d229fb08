#include "sandbox/SandboxDatabase.h"

namespace sandbox {

SandboxDatabase::SandboxDatabase(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    cache_ = std::make_unique<server::StatementCache>(db_);
    server::exec(db_, "PRAGMA journal_mode=WAL");
    server::exec(db_, "PRAGMA foreign_keys=ON");
}

SandboxDatabase::~SandboxDatabase() {
    cache_.reset();
    sqlite3_close(db_);
}

}  // namespace sandbox
