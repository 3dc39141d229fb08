// The database backend a --database setting names: a postgresql:// (or postgres://) connection
// string, or else the path of a SQLite file.
#pragma once

#include <memory>
#include <string>

#include "server/storage/DatabaseStorage.h"

namespace server {

bool isPostgresUrl(const std::string& database);
// Opens and migrates it; throws std::runtime_error with a reason that never shows a password.
std::unique_ptr<DatabaseStorage> openDatabaseStorage(const std::string& database, StorageTiming timing = {});
// The connection string with its password (in the URL or as a password= key) replaced by ***,
// for messages and logs.
std::string redactedDatabaseUrl(const std::string& url);

}  // namespace server
