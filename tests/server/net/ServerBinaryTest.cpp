/*
 * Takes one real server process through its whole life: it serves a page and answers a client
 * while running, then exits with status 0 on SIGTERM.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "ScratchServer.h"
#include "server/tools/ProtocolClient.h"

TEST(ServerBinary, PrintsItsPortsServesAndStopsCleanlyOnSigterm) {
    servertest::ScratchServer server("binary");
    ASSERT_TRUE(server.started()) << server.log();
    // The page appears only after the server has started, so serving it needs no restart.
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
    // The client is still connected when the process ends.
    EXPECT_TRUE(client.waitClosed(std::chrono::seconds(5)));
    EXPECT_TRUE(std::filesystem::exists(server.data + "/quorvanta.sqlite"));
}
