#include "server/storage/OpenStorage.h"

#include <regex>
#include <stdexcept>

#include "server/storage/PostgresStorage.h"
#include "server/storage/SqliteStorage.h"

namespace server {

bool isPostgresUrl(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<DatabaseStorage> openDatabaseStorage(const std::string& database, StorageTiming timing) {
    if (isPostgresUrl(database)) return std::make_unique<PostgresStorage>(database, timing);
    return std::make_unique<SqliteStorage>(database, timing);
}

std::string redactedDatabaseUrl(const std::string& url) {
    // scheme://user:secret@host/... and password=secret (key/value form or query parameter)
    static const std::regex userInfo(R"(^([A-Za-z][A-Za-z0-9+.-]*://[^:/@?]*):[^@/?]*@)");
    static const std::regex passwordKey(R"((password\s*=\s*)('[^']*'|[^\s&]*))", std::regex::icase);
    std::string text = std::regex_replace(url, userInfo, "$1:***@");
    return std::regex_replace(text, passwordKey, "$1***");
}

}  // namespace server
