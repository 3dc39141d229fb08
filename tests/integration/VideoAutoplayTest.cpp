// `quorvanta --headless --autoplay video`: the real client binary and the real game server. The
// desktop advertisement's close button brings the game back as a phone's ad window does; the
// reconnection claims the video reward, which the server pays once, by its own offer.
#include <gtest/gtest.h>

#include "integration/ChildProcess.h"

using namespace integration;

TEST(VideoAutoplay, AWatchedAdvertisementIsPaidOnce) {
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("qv-video-autoplay-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch + "/client");
    ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW, {"--reward-video-coins", "250"});
    ASSERT_TRUE(server.running());
    ProcessResult run = runProcess({QV_CLIENT_BINARY, "--headless", "--autoplay", "video", "--server",
                                    "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
                                    "http://127.0.0.1:" + std::to_string(server.httpPort()), "--data-dir",
                                    scratch + "/client"},
                                   {}, std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.out << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_NE(run.out.find("autoplay: done"), std::string::npos) << run.out;
    const std::string log = server.log();
    size_t paid = 0;
    for (size_t at = log.find("kind 4, 250 coins"); at != std::string::npos; at = log.find("kind 4, 250 coins", at + 1))
        ++paid;
    EXPECT_EQ(paid, 1u) << log;
    server.stop();
    std::filesystem::remove_all(scratch);
}
