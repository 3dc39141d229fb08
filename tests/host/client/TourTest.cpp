// The autoplay's tour of the home menu, as a user starts it: the headless client against a real
// server logs in on a fresh data folder, passes the home screen's first-run guide step by step,
// opens the guide dialog and replays the home guide from it, then from the dialog the matchmaking
// guide with the scripted duel's guide after it and the practice guide, visits the leaderboards, the coin
// shop, the profile and the avatar choice, the settings and the language list, the developer
// information and the news page, changes the avatar and a switch, comes home and exits 0,
// leaving one picture per screen, window and guide step.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "integration/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ClientTour, VisitsEveryMenuWindowAndLeavesAPictureOfEach) {
    // The tour starts from the home screen's buttons.
    if (!fs::exists(fs::path(QV_SOURCE_DIR) / "content/client/view/home.json"))
        GTEST_SKIP() << "the home screen's layout is not in this tree yet";
    integration::ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW);
    ASSERT_GT(server.gamePort(), 0);
    const fs::path work = fs::temp_directory_path() / ("qv-tour-" + std::to_string(::getpid()));
    fs::remove_all(work);
    for (const char* language : {"1", "2"}) {
        const fs::path shots = work / (std::string("shots-") + language);
        const auto run = integration::runProcess(
            {QV_CLIENT_BINARY, "--headless", "--server", "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
             "http://127.0.0.1:" + std::to_string(server.httpPort()), "--data-dir",
             (work / (std::string("data-") + language)).string(), "--language", language, "--autoplay", "tour",
             "--screenshots", shots.string()},
            {}, 180s);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("autoplay: done"), std::string::npos) << run.out;
        std::set<std::string> pictures;
        for (const auto& entry : fs::directory_iterator(shots)) {
            const std::string name = entry.path().filename().string();
            pictures.insert(name.substr(name.find('-') + 1));  // without the number
        }
        for (const char* window : {"HomeGuide-1-duel.png",
                                   "HomeGuide-2-practice.png",
                                   "HomeGuide-3-mission.png",
                                   "HomeGuide-4-share.png",
                                   "HomeGuide-5-video.png",
                                   "HomeGuide-6-ranking.png",
                                   "HomeGuide-7-invite.png",
                                   "Guide.png",
                                   "HomeGuide-replay.png",
                                   "Finding-guide-time.png",
                                   "Finding-guide-back.png",
                                   "Finding-guide-coin.png",
                                   "Finding-guide-end.png",
                                   "OnlinePlay-guide-basic1.png",
                                   "OnlinePlay-guide-basic2.png",
                                   "OnlinePlay-guide-basic3.png",
                                   "OnlinePlay-guide-chat.png",
                                   "OnlinePlay-guide-intro.png",
                                   "OnlinePlay-guide-question.png",
                                   "OnlinePlay-guide-end.png",
                                   "Practice-guide-1-time.png",
                                   "Practice-guide-2-right-answers.png",
                                   "Practice-guide-3-intro.png",
                                   "Practice-guide-4-question.png",
                                   "Practice-guide-5-end.png",
                                   "Practice-after-guide.png",
                                   "Ranking-today.png",
                                   "Ranking-week.png",
                                   "Charging.png",
                                   "Profile.png",
                                   "Avatar.png",
                                   "Profile-new-avatar.png",
                                   "Setting.png",
                                   "Language.png",
                                   "Setting-changed.png",
                                   "DevInfo.png",
                                   "Webview.png",
                                   "Home-again.png"})
            EXPECT_EQ(pictures.count(window), 1u) << window << " in language " << language;
    }
    fs::remove_all(work);
}

}  // namespace
