// A challenge between two friends as they play it: two real clients (`--autoplay accept` and
// `--autoplay challenge`) signed in with their social accounts on one real server and the real
// social network. The challenger picks the friend on the players-online tab, the friend accepts
// on the home screen; both must see the match in matchmaking, play the duel to its result and
// end with coins that add up to what they started with (nobody loses a stake to a duel never
// shown, nobody's matchmaking asks for another game on top of it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "integration/ChildProcess.h"

using namespace integration;

namespace {

constexpr long CHALLENGE_STARTING_COINS = 5000;
constexpr long CHALLENGE_STAKE = 1000;

long challengeCoinsOf(const std::string& out) {
    std::smatch match;
    return std::regex_search(out, match, std::regex("autoplay: coins (-?\\d+)")) ? std::stol(match[1]) : -1;
}

std::string challengeLogTail(const std::string& text) {
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

}  // namespace

TEST(ChallengeAutoplay, AnAcceptedChallengeBecomesADuelOnBothClients) {
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("qv-challenge-autoplay-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    SandboxProcess sandbox(QV_SANDBOX_BINARY, scratch);
    ASSERT_TRUE(sandbox.running()) << "the sandbox did not start";
    // Short duels; no bot, so that the two meet each other or nobody.
    ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW,
                         {"--sandbox-url", sandbox.url(), "--allow-test-receipt-key", "on", "--duel-questions", "2", "--question-seconds", "8",
                          "--bot-after", "0", "--starting-coins", std::to_string(CHALLENGE_STARTING_COINS), "--stake",
                          std::to_string(CHALLENGE_STAKE)});
    ASSERT_TRUE(server.running());

    auto client = [&](const std::string& plan, const std::string& email) {
        const std::string folder = scratch + "/" + plan;
        std::filesystem::create_directories(folder);
        return std::make_unique<ChildProcess>(std::vector<std::string>{
            QV_CLIENT_BINARY, "--headless", "--autoplay", plan, "--language", "2", "--server",
            "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
            "http://127.0.0.1:" + std::to_string(server.httpPort()), "--sandbox", sandbox.url(), "--social-account",
            email, "--data-dir", folder});
    };
    // Minh waits at home for the challenge; Linh, his friend, challenges him.
    std::vector<std::pair<std::string, std::unique_ptr<ChildProcess>>> players;
    players.emplace_back("accept", client("accept", "minh@sandbox.test"));
    players.emplace_back("challenge", client("challenge", "linh@sandbox.test"));

    long total = 0;
    for (auto& [plan, process] : players) {
        const ProcessResult r = process->wait(std::chrono::seconds(240));
        ASSERT_EQ(r.status, 0) << plan << "\n" << r.out << "\n--- log tail ---\n" << challengeLogTail(r.err);
        for (const char* screen : {"screen: Finding", "screen: OnlinePlay", "screen: OnlineResult"})
            EXPECT_NE(r.out.find(screen), std::string::npos) << plan << "\n" << r.out;
        EXPECT_NE(r.out.find("autoplay: done"), std::string::npos) << plan;
        EXPECT_EQ(r.err.find("FindingScene: the server refused the match"), std::string::npos)
            << plan << ": matchmaking searched on top of the match\n" << challengeLogTail(r.err);
        const long coins = challengeCoinsOf(r.out);
        EXPECT_TRUE(coins == CHALLENGE_STARTING_COINS - CHALLENGE_STAKE || coins == CHALLENGE_STARTING_COINS || coins == CHALLENGE_STARTING_COINS + CHALLENGE_STAKE)
            << plan << " " << coins;
        total += coins;
    }
    EXPECT_EQ(total, 2 * CHALLENGE_STARTING_COINS);
    const std::string log = server.log();
    EXPECT_NE(log.find("duel end:"), std::string::npos) << log;
    EXPECT_EQ(server.stop(), 0);
    sandbox.stop();
    std::filesystem::remove_all(scratch);
}
