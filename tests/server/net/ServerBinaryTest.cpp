#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "ScratchServer.h"
#include "server/tools/ProtocolClient.h"

TEST(ServerBinary, PrintsItsPortsServesAndStopsCleanlyOnSigterm) {
    servertest::ScratchServer server("binary");
    ASSERT_TRUE(server.started()) << server.log();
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

    EXPECT_EQ(server.terminate(), 0) << server.log();
    EXPECT_TRUE(client.waitClosed(std::chrono::seconds(5)));
    if (!servertest::onPostgres()) EXPECT_TRUE(std::filesystem::exists(server.data + "/quorvanta.sqlite"));
}

// One server per data folder: a second one on the same folder stops at once and says why, and the
// folder is free again as soon as its owner is gone, even killed.
TEST(ServerBinary, ASecondServerOnTheSameDataFolderRefusesToStart) {
    if (servertest::onPostgres()) GTEST_SKIP() << "servers on PostgreSQL keep no database in the data folder";
    servertest::ScratchServer first("folder-lock");
    ASSERT_TRUE(first.started()) << first.log();
    const std::string secondLog = first.logPath + "-second";
    servertest::ServerProcess second(QV_SERVER_BINARY,
                                     {"--data-dir", first.data, "--content-dir", first.content, "--match-dir", first.match},
                                     secondLog);
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.stop(SIGTERM), 1);
    EXPECT_EQ(second.logCount("data folder " + first.data + " is in use by another server (process " +
                              std::to_string(first.pid()) + ")"),
              1u)
        << second.log();
    EXPECT_EQ(first.stop(SIGKILL), 128 + SIGKILL);
    servertest::ServerProcess third(QV_SERVER_BINARY,
                                    {"--data-dir", first.data, "--content-dir", first.content, "--match-dir", first.match},
                                    secondLog);
    EXPECT_TRUE(third.start()) << third.error();
    EXPECT_EQ(third.stop(SIGTERM), 0);
    std::filesystem::remove(secondLog);
}
