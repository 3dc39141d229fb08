/*
 * Finds, reads and writes files by name, and loads and saves property lists on top of that. A
 * relative name is looked up in the writable directory, then in the resource folders, by
 * fullPathForFilename; the loading methods pass the result to readAll. The file-writing methods
 * end in writeBytes, which puts a finished temporary file in place of the target and takes the
 * path as given, without a lookup. The writable path, search paths and resource root share mutex_,
 * which is not recursive, so a method holding it must not call another that locks it.
 */
#include "engine/platform/FileUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/document/BoundedParse.h"
#include "engine/platform/PropertyList.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// An empty path stays empty, so that joining it with "a.png" gives the relative "a.png" and not
// "/a.png"; "res" becomes "res/".
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

}  // namespace

// A variable that is set but empty counts as unset. The first one is taken as the complete folder,
// while the other two get a subfolder: HOME=/home/u gives /home/u/.local/share/quorvanta/. Without
// HOME the path starts at the current directory.
std::string FileUtils::defaultWritablePath() {
    if (const char* overridden = std::getenv("QUORVANTA_WRITABLE_DIR"); overridden && *overridden) {
        return withSlash(overridden);
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return withSlash(xdg) + "quorvanta/";
    }
    const char* home = std::getenv("HOME");
    return withSlash(home && *home ? home : ".") + ".local/share/quorvanta/";
}

namespace {

// write() may take fewer bytes than offered, so the loop advances by what was taken until nothing
// is left. A signal only repeats the call; on any other failure errno is left for the caller to
// report.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads a whole file with one read of the size fstat reports, then reads on until the end in
// case the file grew meanwhile (or reports no size, as some special files do). False, with
// errno set, when the file cannot be opened or read.
template <typename Container>
bool readAll(const std::string& path, Container& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info = {};
    // Opening a folder read-only succeeds, so folders have to be turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int savedErrno = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = savedErrno;
        return false;
    }
    size_t filled = 0;
    // The starting size must not be zero, because doubling zero in the loop would never make room.
    out.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 4096);
    for (;;) {
        // The end is only known when read() returns 0, which needs free space. A 100-byte file
        // fills its buffer at once, the buffer grows to 200, the next read gets 0, and the final
        // resize cuts it back to 100.
        if (filled == out.size()) {
            out.resize(out.size() * 2);
        }
        const ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // close() may overwrite errno, so it is kept across the cleanup.
            const int savedErrno = errno;
            ::close(fd);
            out.clear();
            errno = savedErrno;
            return false;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    out.resize(filled);
    return true;
}

}  // namespace

FileUtils& FileUtils::shared() {
    // Since it is never deleted, code that runs during static destruction can still use it.
    static FileUtils* instance = new FileUtils();  // lives for the whole run
    return *instance;
}

FileUtils::FileUtils() : writablePath_(defaultWritablePath()) {}

// Creates the folder on the first call after the path was set. The ready flag is set even when
// that fails, so the failure is logged once and later calls just return the path.
std::string FileUtils::getWritablePath() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!writablePathReady_) {
        std::error_code error;
        fs::create_directories(writablePath_, error);
        if (error) {
            log("FileUtils: cannot create the writable directory %s: %s", writablePath_.c_str(), error.message().c_str());
        }
        writablePathReady_ = true;
    }
    return writablePath_;
}

// Only records the path; clearing the flag makes the next getWritablePath() create the folder.
void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = withSlash(path);
    writablePathReady_ = false;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const std::string& path : paths) {
        searchPaths_.push_back(withSlash(path));
    }
}

// The order of the list is the order of lookup. An entry added at the front is tried before the
// other search paths, but still after the writable directory.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string entry = withSlash(path);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), entry);
    } else {
        searchPaths_.push_back(entry);
    }
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

// Relative search paths are joined with the root at each lookup, so a new root also applies to
// paths added earlier.
void FileUtils::setResourceRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(mutex_);
    resourceRoot_ = withSlash(root);
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resourceRoot_;
}

// Returns an absolute name unchecked, and "" when no candidate is a regular file. With writable
// path /w/, root /r/ and search path hd/, "a.png" is tried as /w/a.png, then /r/hd/a.png, so a
// file in the writable directory hides a resource of the same name.
std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) {
        return "";
    }
    if (filename.front() == '/') {
        return filename;
    }
    // This call locks mutex_ itself, so it has to come before the block below takes the lock.
    std::vector<std::string> candidates{getWritablePath() + filename};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& path : searchPaths_) {
            const std::string folder = path.front() == '/' ? path : resourceRoot_ + path;
            candidates.push_back(folder + filename);
        }
        // The bare root is a candidate only while no search path is set.
        if (searchPaths_.empty()) {
            candidates.push_back(resourceRoot_ + filename);
        }
    }
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return "";
}

std::string FileUtils::resolve(const std::string& filename) {
    return fullPathForFilename(filename);
}

bool FileUtils::isFileExist(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Absolute paths need their own check, as fullPathForFilename would return them even when
    // nothing is there.
    if (path.front() == '/') {
        std::error_code error;
        return fs::is_regular_file(path, error);
    }
    return !fullPathForFilename(path).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) {
    std::error_code error;
    if (path.empty()) {
        return false;
    }
    if (path.front() == '/') {
        return fs::is_directory(path, error);
    }
    if (fs::is_directory(getWritablePath() + path, error)) {
        return true;
    }
    // Both getters return copies taken under the lock, so the disk checks run without holding it.
    // Unlike the file lookup, the root itself is tried last even when search paths exist.
    const std::string root = getResourceRoot();
    for (const std::string& search : getSearchPaths()) {
        const std::string folder = search.front() == '/' ? search : root + search;
        if (fs::is_directory(folder + path, error)) {
            return true;
        }
    }
    return fs::is_directory(root + path, error);
}

// The result is empty for a missing, an unreadable and an empty file alike; only a failed read is
// logged.
std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& filename) {
    const std::string path = resolve(filename);
    if (path.empty()) {
        return {};
    }
    std::vector<unsigned char> data;
    if (!readAll(path, data)) {
        log("FileUtils: cannot read %s", path.c_str());
        return {};
    }
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    const std::string path = resolve(filename);
    if (path.empty()) {
        return {};
    }
    // Read straight into the string, without a copy through a byte vector.
    std::string text;
    if (!readAll(path, text)) {
        log("FileUtils: cannot read %s", path.c_str());
        return {};
    }
    return text;
}

// The temporary lies beside the target, which keeps the rename within one folder, where it
// replaces the old file in one step. The folder must already exist, otherwise the open fails.
bool FileUtils::writeBytes(const char* data, size_t size, const std::string& fullPath) {
    static std::atomic<unsigned> counter{0};
    // Unique per process and call, so that two writers of one file never share a temporary.
    const std::string temporary =
        fullPath + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    // The data reaches the disk before the rename, so a crash leaves the old file or the new
    // one, never an empty one.
    const bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    // Kept for the log, since close() may change errno; if the writing succeeded, the error to
    // report is the one rename() has just set.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), fullPath.c_str()) != 0) {
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(written ? errno : savedErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts only once the folder's entry is on disk.
    const std::string folder = fs::path(fullPath).parent_path().string();
    // A bare name such as "save.plist" has no parent part, so the current directory is synced.
    // Failing here does not fail the call, as the new file is already in place.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) {
    return writeBytes(data.data(), data.size(), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) {
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

// False also when nothing existed at the path. An empty folder is removed too.
bool FileUtils::removeFile(const std::string& path) {
    std::error_code error;
    return fs::remove(path, error) && !error;
}

// True when nothing is left at the path, including when there was nothing to begin with.
bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    return !error && !fs::exists(path, error);
}

bool FileUtils::createDirectory(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // Asks for the outcome instead of using the result of create_directories, which is false for a
    // folder that already existed.
    return fs::is_directory(path, error);
}

// Expects a resolved path, because the size check uses it as it stands.
bool FileUtils::readPropertyList(const std::string& path, Value& out) {
    // A file past the parser's limit is refused unread: it could be any size.
    std::error_code sizeError;
    const auto size = fs::file_size(path, sizeError);
    if (!sizeError && size > document::Limits::DEFAULT_MAX_BYTES) {
        log("FileUtils: property list %s has %ju bytes, more than the %zu allowed; not read", path.c_str(),
            static_cast<uintmax_t>(size), document::Limits::DEFAULT_MAX_BYTES);
        return false;
    }
    const std::string text = getStringFromFile(path);
    std::string error;
    if (!PropertyList::parse(text.data(), text.size(), out, error)) {
        log("FileUtils: malformed property list %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) {
    const std::string path = resolve(filename);
    Value root;
    if (path.empty() || !readPropertyList(path, root)) {
        return {};
    }
    if (root.getType() != Value::Type::VECTOR) {
        log("FileUtils: %s holds no array", path.c_str());
        return {};
    }
    return root.asValueVector();
}

// Drops the result of readValueMap, so a missing file and a malformed one both give an empty map;
// call readValueMap directly to tell them apart.
ValueMap FileUtils::getValueMapFromFile(const std::string& filename) {
    ValueMap map;
    const std::string path = resolve(filename);
    if (!path.empty()) {
        readValueMap(path, map);
    }
    return map;
}

// A missing file counts as success with an empty map. False means the file is there but was too
// large, did not parse or holds something other than a dictionary; the map is then empty as well.
bool FileUtils::readValueMap(const std::string& fullPath, ValueMap& out) {
    out.clear();
    std::error_code error;
    if (!fs::exists(fullPath, error)) {
        return true;
    }
    Value root;
    if (!readPropertyList(fullPath, root)) {
        return false;
    }
    if (root.getType() != Value::Type::MAP) {
        log("FileUtils: %s holds no dictionary", fullPath.c_str());
        return false;
    }
    out = std::move(root.asValueMap());
    return true;
}

// The whole text is built in memory before writeBytes starts, so the old file stays until the new
// one is complete.
bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) {
    return writeStringToFile(PropertyList::serialize(Value(vector)), fullPath);
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) {
    return writeStringToFile(PropertyList::serialize(Value(map)), fullPath);
}

}  // namespace engine
