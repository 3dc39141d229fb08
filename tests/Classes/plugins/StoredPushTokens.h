// The push registrations a quorvanta-server child process (servertest::ScratchServer) keeps,
// read from its database.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "server/net/ScratchServer.h"

namespace plugintest {

// The defaulted comparison lets tests compare whole row lists with EXPECT_EQ.
struct PushToken {
    std::string regId, name, type;
    bool operator==(const PushToken&) const = default;
};

inline std::vector<PushToken> storedPushTokens(const servertest::ScratchServer& server) {
    std::vector<PushToken> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((server.data + "/quorvanta.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT reg_id, name, type FROM push_tokens ORDER BY reg_id", -1, &query, nullptr) ==
        SQLITE_OK) {
        auto text = [query](int column) {
            const unsigned char* value = sqlite3_column_text(query, column);
            // A NULL column becomes an empty string, because building a std::string from a null
            // pointer is undefined.
            return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        // Rows come back ordered by reg_id, so the list does not depend on insertion order.
        while (sqlite3_step(query) == SQLITE_ROW)
            rows.push_back({text(0), text(1), text(2)});
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

// The server must be running already, as its HTTP port is asked for here.
inline std::string baseUrl(const servertest::ScratchServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.httpPort());
}

}  // namespace plugintest
