// Files of the game: the writable directory, resource search paths, whole-file reads and
// writes, and property lists. Thread-safe.
// The writable directory is QUORVANTA_WRITABLE_DIR when set, else $XDG_DATA_HOME/quorvanta/,
// else ~/.local/share/quorvanta/. Writes go to a temporary file beside the target that is then
// renamed over it, so a reader never sees a half-written file.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

class FileUtils {
public:
    static FileUtils& shared();

    // Ends with '/'; created on first use.
    std::string getWritablePath();
    void setWritablePath(const std::string& path);
    // The default from the environment, read now (QUORVANTA_WRITABLE_DIR, XDG_DATA_HOME, HOME).
    static std::string defaultWritablePath();

    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;
    // Relative search paths are resolved against this folder (default: the working directory).
    void setResourceRoot(const std::string& root);
    std::string getResourceRoot() const;

    // "" when not found. The writable directory is searched first, then the search paths in
    // order; absolute paths are returned as they are.
    std::string fullPathForFilename(const std::string& filename);
    bool isFileExist(const std::string& path);
    bool isDirectoryExist(const std::string& path);

    // Relative names go through fullPathForFilename. Empty when the file cannot be read.
    std::string getStringFromFile(const std::string& filename);
    std::vector<unsigned char> getDataFromFile(const std::string& filename);

    bool writeStringToFile(const std::string& data, const std::string& fullPath);
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath);

    bool removeFile(const std::string& path);
    // Removes the folder and everything in it.
    bool removeDirectory(const std::string& path);
    // Creates the folder and its missing parents.
    bool createDirectory(const std::string& path);

    // Property lists; a missing or malformed file gives an empty result (malformed ones log a line).
    ValueVector getValueVectorFromFile(const std::string& filename);
    ValueMap getValueMapFromFile(const std::string& filename);
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath);
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath);
    // Like getValueMapFromFile, but tells a missing file (true, empty map) from a malformed
    // one (false).
    bool readValueMap(const std::string& fullPath, ValueMap& out);

private:
    FileUtils();
    std::string resolve(const std::string& filename);
    bool writeBytes(const char* data, size_t size, const std::string& fullPath);
    bool readPropertyList(const std::string& path, Value& out);

    mutable std::mutex mutex_;
    std::string writablePath_;
    bool writablePathReady_ = false;
    std::vector<std::string> searchPaths_;
    std::string resourceRoot_;
};

}  // namespace engine
