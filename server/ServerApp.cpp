#include "server/ServerApp.h"

#include <pthread.h>
#include <sys/resource.h>

#include <filesystem>
#include <future>
#include <stdexcept>

#include "engine/base/Log.h"
#include "server/content/QuestionBank.h"
#include "server/game/AsioTimerService.h"
#include "server/game/GameService.h"
#include "server/http/ContentService.h"
#include "server/net/GameTcpServer.h"
#include "server/social/SandboxSocialGraph.h"
#include "server/storage/BatchedStorage.h"
#include "server/storage/DataFolderLock.h"
#include "server/storage/OpenStorage.h"
#include "server/storage/SqliteStorage.h"

namespace server {

ServerApp::ServerApp(ServerConfig config) : config_(std::move(config)) {}

ServerApp::~ServerApp() { stop(); }

void ServerApp::start() {
    checkReceiptKey();
    if (config_.maxConnections == 0) {
        rlimit limit{};
        long long descriptors = 1024;
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
            descriptors = limit.rlim_cur == RLIM_INFINITY ? 10000000LL : static_cast<long long>(limit.rlim_cur);
        const int ioThreads = config_.ioThreads > 0 ? config_.ioThreads : GameTcpServer::usableCpus();
        config_.maxConnections = defaultMaxConnections(descriptors, ioThreads, config_.httpThreads);
        engine::log("server: at most %d game connections of %lld descriptors (the rest is kept for the database, "
                    "the logs and the content service)",
                    config_.maxConnections, descriptors);
    }
    std::error_code error;
    const bool newFolder = std::filesystem::create_directories(config_.dataDir, error);
    if (error) throw std::runtime_error("cannot create data folder " + config_.dataDir + ": " + error.message());
    std::string matchError;
    if (!resolveMatchDir(config_, matchError)) throw std::runtime_error(matchError);
    if (config_.database.empty()) {
        folderLock_ = std::make_unique<DataFolderLock>(config_.dataDir);
        const std::string databasePath = config_.dataDir + "/quorvanta.sqlite";
        checkEmptyDatabase(databasePath, newFolder);
        storage_ = std::make_unique<SqliteStorage>(databasePath);
    } else {
        // Several servers may share a database server; the data folder holds no database then.
        storage_ = openDatabaseStorage(config_.database);
        engine::log("storage: PostgreSQL at %s", redactedDatabaseUrl(config_.database).c_str());
    }
    recoverUnsettledGames();
    // Duels and missions are judged from the private bank only; the served tree is for practice.
    questions_ = std::make_unique<QuestionBank>(config_.matchDir);
    if (!std::filesystem::is_directory(config_.contentDir))
        engine::log("server: content folder %s does not exist; content requests will get 404", config_.contentDir.c_str());
    if (!std::filesystem::is_directory(config_.matchDir))
        engine::log("server: match question folder %s does not exist; duels and missions have no questions",
                    config_.matchDir.c_str());

    gameLoop_ = std::make_unique<asio::io_context>(1);
    gameWork_ = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(gameLoop_->get_executor());
    timers_ = std::make_unique<AsioTimerService>(*gameLoop_);
    batched_ = std::make_unique<BatchedStorage>(
        *storage_, [loop = gameLoop_.get()](std::function<void()> task) { asio::post(*loop, std::move(task)); });
    service_ = std::make_unique<GameService>(config_, *batched_, *questions_, *timers_);
    batched_->setLossListener([service = service_.get()](const std::vector<int64_t>& players) {
        service->storageLost(players);
    });
    service_->setReplyGate([storage = batched_.get()](const Session* connection, int64_t playerId,
                                                      std::function<void()> send) {
        storage->afterCommit(connection, playerId, std::move(send));
    });
    if (!config_.sandboxUrl.empty()) {
        asio::io_context* loop = gameLoop_.get();
        social_ = std::make_unique<SandboxSocialGraph>(config_.sandboxUrl, config_.socialTimeoutMs,
                                                       [loop](std::function<void()> answer) { asio::post(*loop, std::move(answer)); });
        service_->setSocialGraph(social_.get());
        engine::log("server: social logins are confirmed by %s", config_.sandboxUrl.c_str());
    } else {
        engine::log(config_.uncheckedSocialLogins
                        ? "server: no social network configured; social logins are taken unchecked (testing only)"
                        : "server: no social network configured (--sandbox-url); social logins are refused");
    }
    gameThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qv-game");
        gameLoop_->run();
    });
    running_ = true;

    tcp_ = std::make_unique<GameTcpServer>(*gameLoop_, *service_, config_);
    try {
        gamePort_ = tcp_->start(config_.listen, config_.gamePort, config_.ioThreads);
    } catch (const std::exception& e) {
        stop();
        throw std::runtime_error("cannot listen on " + config_.listen + ":" + std::to_string(config_.gamePort) + ": " +
                                 e.what());
    }
    ContentLimits contentLimits;
    contentLimits.threads = config_.httpThreads;
    contentLimits.connectionsPerAddress = config_.httpConnectionsPerAddress;
    contentLimits.headerSeconds = config_.httpHeaderSeconds;
    contentLimits.timeoutSeconds = config_.httpTimeoutSeconds;
    http_ = std::make_unique<ContentService>(config_.contentDir, *storage_, contentLimits);
    httpPort_ = http_->start(config_.listen, config_.httpPort);
    if (httpPort_ < 0) {
        stop();
        throw std::runtime_error("cannot listen on " + config_.listen + ":" + std::to_string(config_.httpPort));
    }
}

void ServerApp::checkReceiptKey() const {
    if (config_.sandboxUrl.empty() || config_.storeReceiptKey != store::DEFAULT_RECEIPT_KEY) return;
    // Anyone can sign a receipt with the public key: coins for nothing.
    if (!config_.allowTestReceiptKey)
        throw std::runtime_error(
            "the store receipt key is the sandbox's public test key: set --store-receipt-key (the key the store "
            "signs with), or --allow-test-receipt-key for tests");
    engine::log("server: WARNING: store receipts signed with the public test key are granted "
                "(--allow-test-receipt-key); for tests only");
}

void ServerApp::checkEmptyDatabase(const std::string& path, bool newFolder) {
    // SQLite takes an empty file for a new database: a zero-length file in a data folder that was
    // there before this start means the data was lost (a truncation, a failed copy), and starting
    // would hide that behind an empty database.
    std::error_code error;
    if (newFolder || !std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) != 0 ||
        error)
        return;
    throw std::runtime_error("database " + path +
                             " is empty but its data folder is not new; restore it from a backup, or remove the "
                             "empty file to start a new database");
}

void ServerApp::recoverUnsettledGames() {
    // A clean stop settles every game; anything still held means the last run died mid-game.
    std::vector<HeldCoins> given = storage_->refundUnsettled();
    for (const HeldCoins& h : given)
        engine::log("recovery: gave back %lld coins to player %lld for unsettled %s %lld",
                    static_cast<long long>(h.amount), static_cast<long long>(h.playerId),
                    h.kind == HeldKind::MissionFee ? "mission" : "duel", static_cast<long long>(h.gameId));
    if (!given.empty()) engine::log("recovery: %zu stakes and fees given back", given.size());
}

void ServerApp::runOnGameLoop(const std::function<void()>& task) {
    std::promise<void> done;
    asio::post(*gameLoop_, [&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void ServerApp::stop() {
    if (!running_) return;
    running_ = false;
    if (tcp_) tcp_->stopAccepting();
    // No answer of the social network arrives after this; the ones already posted still run.
    if (social_) social_->stop();
    // Running duels and missions end first, so their final messages are queued before the close.
    runOnGameLoop([this] { service_->shutdown(); });
    // The final messages wait for the settlements to be committed.
    batched_->drain();
    runOnGameLoop([] {});
    if (tcp_) tcp_->closeAll(std::chrono::seconds(2));
    runOnGameLoop([] {});  // the closes posted by the connections are handled
    gameWork_.reset();
    gameLoop_->stop();
    gameThread_.join();
    // Whatever the closes queued is committed before the database goes.
    batched_->stop();
    if (tcp_) tcp_->detachFromGame();
    // The rules and the game loop's pending work hold connections: they go while the event loops
    // that own the sockets still exist.
    timers_->cancelAll();
    service_.reset();
    social_.reset();
    timers_.reset();
    gameLoop_.reset();
    batched_.reset();
    if (tcp_) tcp_->stop();
    tcp_.reset();
    if (http_) http_->stop();
    http_.reset();
    engine::log("server: stopped");
}

}  // namespace server
