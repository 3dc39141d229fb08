/*
 * Creates a folder if needed and proves it writable by writing and removing a small probe file.
 */
#include "WritableFolder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace client {

bool prepareWritableFolder(const std::string& dir, const std::string& role, std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    // An existing folder is no failure.
    if (failure || !std::filesystem::is_directory(dir)) {
        error = "cannot create the " + role + " folder " + dir + (failure ? ": " + failure.message() : "");
        return false;
    }
    const std::filesystem::path probe = std::filesystem::path(dir) / ".quorvanta-write-test";
    bool written = false;
    {
        std::ofstream out(probe);
        // The flush forces the write now, so its failure shows in the result. The block closes the
        // file before it is removed.
        written = out && (out << "x" << std::flush);
    }
    std::filesystem::remove(probe, failure);
    if (!written) {
        error = "cannot write into the " + role + " folder " + dir;
    }
    return written;
}

}  // namespace client
