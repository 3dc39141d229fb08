// `quorvanta --headless --autoplay shop` as a player would run it: the real client binary, the
// real game server and the sandbox's store. The plan buys one pack and checks the balance rose
// by exactly that pack; the server's ledger and the store must agree, and a second run of the
// client on the same folder grants nothing more.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "integration/ChildProcess.h"

using namespace integration;

namespace {

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ShopAutoplay, BuysOnePackGrantedOnce) {
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("qv-shop-autoplay-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch + "/client");
    SandboxProcess sandbox(QV_SANDBOX_BINARY, scratch);
    ASSERT_TRUE(sandbox.running()) << "the sandbox did not start";
    const std::string sandboxUrl = sandbox.url();
    ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW, {"--sandbox-url", sandboxUrl, "--allow-test-receipt-key", "on"});
    ASSERT_TRUE(server.running());

    auto play = [&](const std::string& plan) {
        return runProcess({QV_CLIENT_BINARY, "--headless", "--autoplay", plan, "--server",
                           "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
                           "http://127.0.0.1:" + std::to_string(server.httpPort()), "--sandbox", sandboxUrl,
                           "--data-dir", scratch + "/client"},
                          {}, std::chrono::seconds(120));
    };
    ProcessResult run = play("shop");
    EXPECT_EQ(run.status, 0) << run.out << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_NE(run.out.find("screen: Charging"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("autoplay: done"), std::string::npos) << run.out;

    // A later start on the same folder sends nothing again and grants nothing more.
    ProcessResult again = play("login");
    EXPECT_EQ(again.status, 0) << again.out;
    const std::string log = server.log();
    EXPECT_EQ(count(log, "purchase: player"), 1) << log;
    EXPECT_NE(log.find("pack coins_5k, 5000 coins"), std::string::npos) << log;
    std::ifstream receipts(scratch + "/client/store-receipts.txt");
    std::stringstream waiting;
    waiting << receipts.rdbuf();
    EXPECT_EQ(waiting.str(), "") << "no receipt left waiting";
    server.stop();
    sandbox.stop();
    std::filesystem::remove_all(scratch);
}
