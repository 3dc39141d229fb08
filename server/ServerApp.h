// The whole game server in one object: storage, questions, the game loop, the game protocol's
// listener and the content web service, started and stopped in a fixed order. main() runs one;
// the integration tests run one in-process on free ports.
#pragma once

// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>

#include <memory>
#include <thread>

#include "server/config/ServerConfig.h"

namespace server {

class DatabaseStorage;
class DataFolderLock;
class BatchedStorage;
class QuestionBank;
class AsioTimerService;
class GameService;
class GameTcpServer;
class ContentService;
class SandboxSocialGraph;

class ServerApp {
public:
    explicit ServerApp(ServerConfig config);
    ~ServerApp();
    ServerApp(const ServerApp&) = delete;
    ServerApp& operator=(const ServerApp&) = delete;

    // Opens the database and binds both ports; throws std::exception with a readable message.
    void start();
    // Ends running games with their bookkeeping, closes every connection and joins every thread.
    void stop();

    int gamePort() const { return gamePort_; }
    int httpPort() const { return httpPort_; }
    // The game connections held at once (the setting, or derived from the descriptor limit).
    int maxConnections() const { return config_.maxConnections; }
    DatabaseStorage& storage() { return *storage_; }
    // Runs `task` on the game loop and waits for it (tests look at the rules' state this way).
    void runOnGameLoop(const std::function<void()>& task);

private:
    // Gives back the stakes and fees of games that the last run took and never settled.
    void recoverUnsettledGames();
    // Throws when the database file is empty in a data folder this start did not create.
    void checkEmptyDatabase(const std::string& path, bool newFolder);
    // Throws when a store is in use with the public test key and the testing switch is off.
    void checkReceiptKey() const;

    ServerConfig config_;
    // Held while a SQLite database in the data folder is open: one server per data folder.
    std::unique_ptr<DataFolderLock> folderLock_;
    std::unique_ptr<DatabaseStorage> storage_;
    // The game loop's storage: the same database through the storage thread.
    std::unique_ptr<BatchedStorage> batched_;
    std::unique_ptr<QuestionBank> questions_;
    std::unique_ptr<asio::io_context> gameLoop_;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> gameWork_;
    std::thread gameThread_;
    std::unique_ptr<AsioTimerService> timers_;
    std::unique_ptr<SandboxSocialGraph> social_;
    std::unique_ptr<GameService> service_;
    std::unique_ptr<GameTcpServer> tcp_;
    std::unique_ptr<ContentService> http_;
    int gamePort_ = 0;
    int httpPort_ = 0;
    bool running_ = false;
};

}  // namespace server
