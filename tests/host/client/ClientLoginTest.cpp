// The `quorvanta` executable against the real quorvanta-server: the headless login plan on a
// fresh data folder installs the content, taps play-now, reaches the home screen and leaves a
// screenshot of each screen; a second run on the same folder logs in by itself, as the same
// player, without a tap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "integration/ChildProcess.h"
#include "server/ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using integration::runProcess;
using namespace std::chrono_literals;

std::vector<std::string> screenshotsIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The account the server logged in: the login request carries the device identifier.
std::string loginRequestOf(const std::string& log) {
    std::smatch request;
    return std::regex_search(log, request, std::regex("Data need send: \\{\"v\":\"100001[^\"]*\"")) ? request.str()
                                                                                                    : std::string();
}

class ClientLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() / ("qv-client-login-" + std::to_string(getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "server");
        server_ = std::make_unique<servertest::ServerProcess>(
            QV_SERVER_BINARY,
            std::vector<std::string>{"--listen", "127.0.0.1", "--data-dir", (scratch_ / "server").string(),
                                     "--content-dir", QV_CONTENT_WWW},
            (scratch_ / "server.log").string());
        ASSERT_TRUE(server_->start()) << server_->error();
    }
    void TearDown() override {
        server_.reset();
        fs::remove_all(scratch_);
    }

    integration::ProcessResult runLogin(const fs::path& screenshots) {
        return runProcess(
            {QV_CLIENT_BINARY, "--headless", "--autoplay", "login", "--screenshots", screenshots.string(), "--data-dir",
             (scratch_ / "client").string(), "--server", "127.0.0.1:" + std::to_string(server_->gamePort()),
             "--content", "http://127.0.0.1:" + std::to_string(server_->httpPort())},
            {}, 120s);
    }

    fs::path scratch_;
    std::unique_ptr<servertest::ServerProcess> server_;
};

TEST_F(ClientLoginTest, FreshStartReachesHomeAndTheSecondRunLogsInByItself) {
    const integration::ProcessResult first = runLogin(scratch_ / "shots-1");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(first.out, "screen: Splash\nscreen: Home\nautoplay: done\n");
    EXPECT_EQ(screenshotsIn(scratch_ / "shots-1"), (std::vector<std::string>{"001-Splash.png", "002-Home.png"}));
    EXPECT_GT(fs::file_size(scratch_ / "shots-1" / "002-Home.png"), 10000u);
    // The first start chose a language and needed the play-now button.
    EXPECT_NE(first.err.find("SplashScene: play now"), std::string::npos);
    EXPECT_TRUE(fs::exists(scratch_ / "client" / "2.db"));

    const integration::ProcessResult second = runLogin(scratch_ / "shots-2");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out, "screen: Splash\nscreen: Home\nautoplay: done\n");
    EXPECT_EQ(second.err.find("SplashScene: play now"), std::string::npos) << "the second run tapped play-now";
    // The same device, so the same player.
    const std::string login = loginRequestOf(first.err);
    ASSERT_FALSE(login.empty()) << first.err;
    EXPECT_EQ(loginRequestOf(second.err), login);
    EXPECT_EQ(screenshotsIn(scratch_ / "shots-2"), (std::vector<std::string>{"001-Splash.png", "002-Home.png"}));
}

// Two data folders on one machine are two players.
TEST_F(ClientLoginTest, TwoDataFoldersAreTwoPlayers) {
    const integration::ProcessResult first = runLogin(scratch_ / "shots-1");
    ASSERT_EQ(first.status, 0) << first.err;
    fs::rename(scratch_ / "client", scratch_ / "client-1");
    const integration::ProcessResult second = runLogin(scratch_ / "shots-2");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(loginRequestOf(first.err), loginRequestOf(second.err));
}

}  // namespace
