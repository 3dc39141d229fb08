// A database file of this test process's own in the temp folder, with the file and its WAL
// companions from an earlier run removed.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::string tempDatabasePath(const char* name) {
    const auto path =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path.string() + suffix);
    return path.string();
}
