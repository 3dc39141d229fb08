#include "server/storage/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace server {

DataFolderLock::DataFolderLock(const std::string& folder) {
    const std::string path = folder + "/quorvanta.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open lock file " + path + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        char owner[32] = {};
        ssize_t got = ::pread(fd_, owner, sizeof owner - 1, 0);
        std::string pid = got > 0 ? std::string(owner, static_cast<size_t>(got)) : std::string();
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        ::close(fd_);
        fd_ = -1;
        if (reason == EWOULDBLOCK)
            throw std::runtime_error("data folder " + folder + " is in use by another server" +
                                     (pid.empty() ? std::string() : " (process " + pid + ")") +
                                     "; stop it or choose another --data-dir");
        throw std::runtime_error("cannot lock " + path + ": " + std::strerror(reason));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds without the process id; only the message of a second server lacks it.
    }
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace server
