// The data folder belongs to one server at a time: an exclusive lock (flock) on a lock file in
// it, held for the server's life and let go by the kernel when the process dies, so a SIGKILLed
// server never leaves a stale lock. The lock file holds the owner's process id for the message.
#pragma once

#include <string>

namespace server {

class DataFolderLock {
public:
    // Locks `folder` (which must exist); throws std::runtime_error naming the folder and the
    // process that holds it when another server uses it.
    explicit DataFolderLock(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace server
