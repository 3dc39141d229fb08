/*
 * Opens the shared SQLite connection with its statement cache.
 */
#include "sandbox/SandboxDatabase.h"

namespace sandbox {

SandboxDatabase::SandboxDatabase(const std::string& path) {
    db_ = server::openDatabase(path);
    cache_ = std::make_unique<server::StatementCache>(db_);
    server::exec(db_, "PRAGMA journal_mode=WAL");
    server::exec(db_, "PRAGMA foreign_keys=ON");
}

SandboxDatabase::~SandboxDatabase() {
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
    cache_.reset();
    sqlite3_close(db_);
}

}  // namespace sandbox
