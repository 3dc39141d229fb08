// The database the server suites run on: SQLite (the default), or PostgreSQL in the suites'
// second run (QV_TEST_BACKEND=postgresql, see tests/server/CMakeLists.txt), each test with a
// fresh database on the process's throwaway cluster.
#pragma once

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/PostgresCluster.h"
#include "server/storage/OpenStorage.h"

namespace servertest {

inline bool onPostgres() {
    const char* backend = std::getenv("QV_TEST_BACKEND");
    return backend && std::string(backend) == "postgresql";
}

// A fresh PostgreSQL database's connection string; throws when the cluster cannot run.
inline std::string freshPostgresDatabase() {
    PostgresCluster& cluster = PostgresCluster::shared();
    if (!cluster.running()) throw std::runtime_error("no PostgreSQL for the tests: " + cluster.error());
    return cluster.freshDatabase();
}

// The settings that put a server process on the suite's backend (none for SQLite).
inline std::vector<std::string> backendSettings() {
    if (!onPostgres()) return {};
    return {"--database", freshPostgresDatabase()};
}

// Storage for the rules' tests: SQLite in memory, or a fresh PostgreSQL database.
inline std::unique_ptr<server::DatabaseStorage> testStorage() {
    return server::openDatabaseStorage(onPostgres() ? freshPostgresDatabase() : ":memory:");
}

}  // namespace servertest
