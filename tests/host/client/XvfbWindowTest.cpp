// The desktop window under a real X server (Xvfb): it opens at 338 × 600 with the game's
// caption, and against the real server a click on the play-now button leads to the home screen.
// Skipped where Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "integration/ChildProcess.h"
#include "server/ServerProcess.h"

namespace {

using namespace std::chrono_literals;
using integration::ChildProcess;
using integration::runProcess;

constexpr char XVFB[] = "/usr/bin/Xvfb";
constexpr char XDOTOOL[] = "/usr/bin/xdotool";

class XvfbWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(XVFB) || !std::filesystem::exists(XDOTOOL)) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        // -displayfd picks a free display and writes its number once the server takes clients.
        xvfb_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{XVFB, "-displayfd", "1", "-screen", "0", "800x700x24", "-nolisten", "tcp"});
        const std::smatch number = xvfb_->waitForLine(std::regex("^(\\d+)\n"), 20s);
        ASSERT_EQ(number.size(), 2u) << "Xvfb did not start: " << xvfb_->err();
        display_ = ":" + number[1].str();
        data_ = std::filesystem::temp_directory_path() / ("qv-xvfb-" + std::to_string(getpid()));
        std::filesystem::remove_all(data_);
    }
    void TearDown() override {
        client_.reset();
        if (xvfb_) {
            xvfb_->terminate();
            xvfb_->wait(10s);
        }
        std::filesystem::remove_all(data_);
    }

    // The window's environment. Under the leak checker, the window's system libraries (D-Bus)
    // have no frame pointers: the slow unwinder lets their suppressed leaks be recognised.
    std::map<std::string, std::string> windowEnvironment() const {
        std::map<std::string, std::string> environment{
            {"DISPLAY", display_}, {"SDL_AUDIODRIVER", "dummy"}, {"SDL_RENDER_DRIVER", "software"}};
        if (const char* leakOptions = std::getenv("LSAN_OPTIONS"))
            environment["LSAN_OPTIONS"] = std::string(leakOptions) + ":fast_unwind_on_malloc=0";
        return environment;
    }

    // The environment of a window that plays through the start: under the leak checker the slow
    // unwinder of windowEnvironment() can deadlock the game's threads (the unwinder's lock inside
    // malloc), so the leak checker keeps its fast unwinder and the system libraries' leaks are
    // not looked for.
    std::map<std::string, std::string> playEnvironment() const {
        std::map<std::string, std::string> environment{
            {"DISPLAY", display_}, {"SDL_AUDIODRIVER", "dummy"}, {"SDL_RENDER_DRIVER", "software"}};
        if (std::getenv("LSAN_OPTIONS") != nullptr)
            environment["ASAN_OPTIONS"] = "detect_leaks=0";
        return environment;
    }

    // xdotool on the test's display; its standard output.
    std::string xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), XDOTOOL);
        return runProcess(arguments, {{"DISPLAY", display_}}, 30s).out;
    }

    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> client_;
    std::string display_;
    std::filesystem::path data_;
};

TEST_F(XvfbWindowTest, WindowOpensAtTheDesktopSizeWithTheGameCaption) {
    client_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{QV_CLIENT_BINARY, "--quit-after", "30", "--data-dir", data_.string(), "--server",
                                 "127.0.0.1:1", "--content", "http://127.0.0.1:1"},
        windowEnvironment());
    const std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quorvanta$"});
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string id = window.substr(0, window.find('\n'));
    const std::string geometry = xdotool({"getwindowgeometry", "--shell", id});
    EXPECT_NE(geometry.find("WIDTH=338\n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=600\n"), std::string::npos) << geometry;

    // A stop asked from outside ends the game through its normal shutdown.
    client_->terminate();
    EXPECT_EQ(client_->wait(20s).status, 0) << client_->err();
}

TEST_F(XvfbWindowTest, ClickOnPlayNowLeadsToTheHomeScreen) {
    const std::filesystem::path shots = data_.string() + "-shots";
    std::filesystem::create_directories(data_ / "server");
    servertest::ServerProcess server(
        QV_SERVER_BINARY,
        {"--listen", "127.0.0.1", "--data-dir", (data_ / "server").string(), "--content-dir", QV_CONTENT_WWW},
        (data_ / "server.log").string());
    ASSERT_TRUE(server.start()) << server.error();
    // English chosen up front, so the first start shows the login buttons without a dialog.
    client_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{QV_CLIENT_BINARY, "--quit-after", "60", "--data-dir", (data_ / "client").string(),
                                 "--language", "2", "--screenshots", shots.string(), "--server",
                                 "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
                                 "http://127.0.0.1:" + std::to_string(server.httpPort())},
        playEnvironment());
    const std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quorvanta$"});
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string id = window.substr(0, window.find('\n'));
    // The play-now button sits at the middle of the width, 36 % up from the bottom. Click it
    // as a player would until the home screen has been shown (the button comes once the
    // content is in).
    bool home = false;
    for (int attempt = 0; attempt < 60 && !home; ++attempt) {
        xdotool({"mousemove", "--window", id, "169", "384", "click", "1"});
        // Reading the client's output meanwhile, so that its log never fills the pipe.
        for (const auto end = std::chrono::steady_clock::now() + 500ms; std::chrono::steady_clock::now() < end;)
            client_->pump(20);
        home = std::filesystem::exists(shots / "002-Home.png");
    }
    EXPECT_TRUE(home) << "no home screen after clicking play-now; client log: " << client_->err();
    EXPECT_TRUE(std::filesystem::exists(shots / "001-Splash.png"));
    client_->terminate();
    const integration::ProcessResult ended = client_->wait(20s);
    EXPECT_EQ(ended.status, 0);
    // It was the click: the button's handler ran.
    EXPECT_NE(ended.err.find("SplashScene: play now"), std::string::npos);
    std::filesystem::remove_all(shots);
}

}  // namespace
