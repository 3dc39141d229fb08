/*
 * Runs the real server binary as a child process and judges it from outside: by its exit status,
 * its log, its files and what it answers on its game and HTTP ports. The tests cover a normal run,
 * the lock on the data folder, start-ups that must be refused and the connection cap. Where
 * several runs share folders, the folders belong to an object that outlives the processes, so one
 * run finds what the last one left. A server must have stopped before its database file is
 * altered.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ScratchServer.h"
#include "server/config/ServerConfig.h"
#include "server/tools/ProtocolClient.h"

TEST(ServerBinary, PrintsItsPortsServesAndStopsCleanlyOnSigterm) {
    servertest::ScratchServer server("binary");
    ASSERT_TRUE(server.started()) << server.log();
    // Written after the server is up, so the page has to be found on disk at the time of the
    // request. The temporary stream closes at the end of its statement, which puts the text in the
    // file before the GET.
    std::filesystem::create_directories(server.content + "/html");
    std::ofstream(server.content + "/html/news.php") << "<html>news</html>";

    httplib::Client http("127.0.0.1", server.httpPort());
    auto page = http.Get("/tesvo/html/news.php");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<html>news</html>");
    server::ProtocolClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.gamePort()));
    client.send("1");
    EXPECT_TRUE(client.waitFor(1, std::chrono::seconds(5)));

    // The client is still connected here: an open connection must neither hold up the exit nor
    // change its status.
    EXPECT_EQ(server.terminate(), 0) << server.log();
    EXPECT_TRUE(client.waitClosed(std::chrono::seconds(5)));
    if (!servertest::onPostgres()) {
        EXPECT_TRUE(std::filesystem::exists(server.data + "/quorvanta.sqlite"));
    }
}

// One server per data folder: a second one on the same folder stops at once and says why, and the
// folder is free again as soon as its owner is gone, even killed.
TEST(ServerBinary, ASecondServerOnTheSameDataFolderRefusesToStart) {
    if (servertest::onPostgres()) GTEST_SKIP() << "servers on PostgreSQL keep no database in the data folder";
    servertest::ScratchServer first("folder-lock");
    ASSERT_TRUE(first.started()) << first.log();
    // The first server is still writing its own log. This extra file is not among those the
    // scratch folders remove, hence the removal at the end.
    const std::string secondLog = first.logPath + "-second";
    servertest::ServerProcess second(QV_SERVER_BINARY,
                                     {"--data-dir", first.data, "--content-dir", first.content, "--match-dir", first.match},
                                     secondLog);
    EXPECT_FALSE(second.start());
    // 1 is the status the server chose itself; death by a signal would read as 128 plus its
    // number, as for the first server below.
    EXPECT_EQ(second.stop(SIGTERM), 1);
    EXPECT_EQ(second.logCount("data folder " + first.data + " is in use by another server (process " +
                              std::to_string(first.pid()) + ")"),
              1u)
        << second.log();
    // SIGKILL leaves the server no chance to tidy up, so the third start shows that the hold on
    // the folder ends with the process.
    EXPECT_EQ(first.stop(SIGKILL), 128 + SIGKILL);
    servertest::ServerProcess third(QV_SERVER_BINARY,
                                    {"--data-dir", first.data, "--content-dir", first.content, "--match-dir", first.match},
                                    secondLog);
    EXPECT_TRUE(third.start()) << third.error();
    EXPECT_EQ(third.stop(SIGTERM), 0);
    std::filesystem::remove(secondLog);
}

namespace {

// Runs the binary once on the folders and returns its exit status (0 when it started and was
// stopped) with its log.
int startOnce(const servertest::ScratchFolders& folders, std::vector<std::string> settings, std::string& log,
              servertest::ProcessLimits limits = {}) {
    std::vector<std::string> all = {"--data-dir", folders.data, "--content-dir", folders.content, "--match-dir",
                                    folders.match};
    all.insert(all.end(), settings.begin(), settings.end());
    servertest::ServerProcess server(QV_SERVER_BINARY, all, folders.logPath);
    // Has to come before start(), since the limits are for the process that it launches.
    server.setLimits(limits);
    const bool started = server.start();
    // A server that did not start may have exited already or may be hanging; SIGKILL makes sure
    // that it is gone before the folders are used again.
    const int status = started ? server.stop(SIGTERM) : server.stop(SIGKILL);
    log = server.log();
    // The next run then begins with an empty log, so a message found there is its own.
    std::filesystem::remove(folders.logPath);
    // Keeps 0 for a server that really started: one that exits with 0 without starting gives -1,
    // while a refusal with 1 stays 1.
    return started ? status : (status == 0 ? -1 : status);
}

// For use while no server runs on the file. sqlite3_open creates a missing file, so a wrong path
// shows up only when the statement finds no table. A failed ASSERT leaves this helper, not the
// test that called it.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

// What the server must not start on says why and exits 1; what it may start on, it serves.
TEST(ServerStartUp, RefusesADatabaseItCannotServeAndThePublicReceiptKeyWithAStore) {
    const std::string database = "/quorvanta.sqlite";
    struct Case {
        const char* what;
        std::function<void(const servertest::ScratchFolders&)> prepare;  // after a first clean run
        std::vector<std::string> settings;
        bool starts;
        // Text the log must contain; "listening" stands for no check of the log.
        const char* logged;
    } cases[] = {
        {"an emptied database", [&](const auto& f) { std::filesystem::resize_file(f.data + database, 0); }, {}, false,
         "is empty but its data folder is not new"},
        {"a newer schema",
         [&](const auto& f) { runSql(f.data + database, "INSERT INTO schema_version VALUES(99, 0)"); }, {}, false,
         "schema version 99 is newer than this server knows"},
        {"damaged pages",
         [&](const auto& f) {
             // The last page only: the start reads nothing from it.
             const std::string path = f.data + database;
             std::string garbage(4096, 'Z');
             // Opening for both reading and writing keeps the content; for writing alone it would
             // empty the file. The size stays the same too: of 40960 bytes, those from 36864 on
             // are overwritten.
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(path) - 4096));
             file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         },
         {}, false, "damaged"},
        {"the public receipt key with a store", nullptr, {"--sandbox-url", "http://127.0.0.1:9"}, false,
         "the store receipt key is the sandbox's public test key"},
        {"the public receipt key allowed for tests", nullptr,
         {"--sandbox-url", "http://127.0.0.1:9", "--allow-test-receipt-key", "on"}, true,
         "WARNING: store receipts signed with the public test key are granted"},
        {"a key of the server's own", nullptr,
         {"--sandbox-url", "http://127.0.0.1:9", "--store-receipt-key", "the studio's own"}, true, "listening"},
        {"an untouched database", nullptr, {}, true, "listening"},
    };
    engine::setLogToStderr(false);
    for (const Case& c : cases) {
        // New folders for every case, so the damage done for one is not there for the next.
        servertest::ScratchFolders folders("refusal");
        std::string log;
        // A first run leaves a database with accounts in it.
        ASSERT_EQ(startOnce(folders, {}, log), 0) << log;
        {
            servertest::ServerProcess filler(QV_SERVER_BINARY,
                                             {"--data-dir", folders.data, "--content-dir", folders.content,
                                              "--match-dir", folders.match},
                                             folders.logPath);
            ASSERT_TRUE(filler.start());
            for (int i = 0; i < 40; ++i) {
                server::ProtocolClient client;
                ASSERT_TRUE(client.connect("127.0.0.1", filler.gamePort()));
                client.send(server::ProtocolClient::login("device-" + std::to_string(i), "", 2));
                // Waiting for the login's reply keeps the client from disconnecting before its
                // account has been dealt with.
                ASSERT_TRUE(client.waitFor(100001, std::chrono::seconds(5)));
            }
            // The server must be gone before the case's preparation writes to its database file.
            ASSERT_EQ(filler.stop(SIGTERM), 0);
        }
        if (c.prepare) c.prepare(folders);
        const int status = startOnce(folders, c.settings, log);
        if (c.starts) {
            EXPECT_EQ(status, 0) << c.what << ": " << log;
        } else {
            EXPECT_EQ(status, 1) << c.what << ": " << log;
        }
        if (std::string(c.logged) != "listening") {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
        }
    }
    engine::setLogToStderr(true);
}

// The connection cap follows the descriptor limit, leaving room for the rest: past it, game
// connections are refused while the content service still answers.
TEST(ServerStartUp, TheConnectionCapFollowsTheDescriptorLimitAndLeavesRoomForTheContentService) {
    const int cap = server::defaultMaxConnections(300, 1, 32);
    // 106 connections. With a limit of 64 the same deductions would give -130, so the floor of 64
    // / 4 = 16 applies instead.
    EXPECT_EQ(cap, 300 - 64 - 2 - 128);
    EXPECT_EQ(server::defaultMaxConnections(64, 1, 32), 16);  // never below a quarter of the limit
    EXPECT_EQ(server::defaultMaxConnections(1024, 4, 32), 1024 - 64 - 8 - 128);

    // Soft and hard limit of 300 descriptors, CPUs as inherited. The limit and the single I/O
    // thread match the arguments above, so the same cap is expected.
    servertest::ScratchServer server("capped", {"--io-threads", "1"}, {300, 300, 0});
    ASSERT_TRUE(server.started()) << server.log();
    EXPECT_EQ(server.logCount("at most " + std::to_string(cap) + " game connections of 300 descriptors"), 1u)
        << server.log();
    EXPECT_EQ(server.logCount("(at most " + std::to_string(cap) + " connections)"), 1u) << server.log();
    std::filesystem::create_directories(server.content + "/html");
    std::ofstream(server.content + "/html/news.php") << "<html>news</html>";

    std::vector<std::unique_ptr<server::ProtocolClient>> clients;
    for (int i = 0; i < cap + 20; ++i) {
        clients.push_back(std::make_unique<server::ProtocolClient>());
        // Succeeds past the cap as well, because the kernel completes a TCP connection before the
        // server accepts it. Only an answered ping tells who was let in, and all 126 clients stay
        // in the vector so that none frees a place early.
        ASSERT_TRUE(clients.back()->connect("127.0.0.1", server.gamePort())) << i;
    }
    int served = 0;
    for (auto& client : clients) {
        client->send("1");
        served += client->waitFor(1, std::chrono::seconds(3)) ? 1 : 0;
    }
    EXPECT_EQ(served, cap);
    EXPECT_GE(server.logCount("connection limit reached"), 1u);
    // Refusals must come from the cap; running out of descriptors would make accept itself fail.
    EXPECT_EQ(server.logCount("accept failed"), 0u) << server.log();
    httplib::Client http("127.0.0.1", server.httpPort());
    for (int i = 0; i < 8; ++i) {
        auto page = http.Get("/tesvo/html/news.php");
        ASSERT_TRUE(page) << i;
        EXPECT_EQ(page->status, 200) << i;
    }
}
