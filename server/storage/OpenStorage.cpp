#include "server/storage/OpenStorage.h"

#include <stdexcept>

#include "server/storage/SqliteStorage.h"

namespace server {

bool isPostgresUrl(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<DatabaseStorage> openDatabaseStorage(const std::string& database) {
    if (isPostgresUrl(database)) throw std::runtime_error("PostgreSQL is not built in");
    return std::make_unique<SqliteStorage>(database);
}

}  // namespace server
