// The offline plans as a user starts them on a fresh data folder, where the first-run guides
// show: the headless client against a real server plays a whole practice game (through the home
// guide and the practice guide) and the day's mission, each exiting 0; the practice-guide plan
// leaves a picture of every step of the guide, in Vietnamese and English.
#include <gtest/gtest.h>

#include <regex>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "integration/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path scratch(const std::string& name) {
    const fs::path work =
        fs::temp_directory_path() / ("qv-offline-autoplay-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(work);
    return work;
}

integration::ProcessResult runPlan(const integration::ServerProcess& server, const std::string& plan,
                                   const fs::path& data, const std::string& language,
                                   const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {QV_CLIENT_BINARY, "--headless",
                                          "--server",       "127.0.0.1:" + std::to_string(server.gamePort()),
                                          "--content",      "http://127.0.0.1:" + std::to_string(server.httpPort()),
                                          "--data-dir",     data.string(),
                                          "--language",     language,
                                          "--autoplay",     plan};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return integration::runProcess(arguments, {}, 240s);
}

// A fresh folder: the guides show and the plans get through them and still do their job.
class OfflinePlanOnAFreshFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(OfflinePlanOnAFreshFolder, PassesTheGuidesAndExitsZero) {
    const std::string plan = GetParam();
    // A short mission, so the server's end comes soon; practice keeps its 90 seconds.
    integration::ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW, {"--mission-seconds", "20"});
    ASSERT_GT(server.gamePort(), 0);
    const fs::path work = scratch(plan);
    const auto run = runPlan(server, plan, work / "data", "2");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("autoplay: done"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(plan == "practice" ? "screen: Practice" : "screen: Mission"), std::string::npos);
    if (plan == "practice") {
        // The game clock keeps real time over the whole game, however many questions it had.
        std::smatch measured;
        ASSERT_TRUE(std::regex_search(run.out, measured, std::regex("autoplay: practice game time ([0-9.]+) s")))
            << run.out;
        EXPECT_NEAR(std::stod(measured[1]), 90.0, 0.5) << run.out;
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(OfflineAutoplay, OfflinePlanOnAFreshFolder, ::testing::Values("practice", "mission"));

TEST(OfflineAutoplay, ThePracticeGuidePlanLeavesAPictureOfEveryStep) {
    integration::ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW);
    ASSERT_GT(server.gamePort(), 0);
    const fs::path work = scratch("guide");
    for (const char* language : {"1", "2"}) {
        const fs::path shots = work / (std::string("shots-") + language);
        const auto run = runPlan(server, "practice-guide", work / (std::string("data-") + language), language,
                                 {"--screenshots", shots.string()});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("autoplay: done"), std::string::npos) << run.out;
        std::set<std::string> pictures;
        if (fs::exists(shots))
            for (const auto& entry : fs::directory_iterator(shots)) {
                const std::string name = entry.path().filename().string();
                pictures.insert(name.substr(name.find('-') + 1));  // without the number
            }
        for (const char* picture :
             {"Practice-guide-1-time.png", "Practice-guide-2-right-answers.png", "Practice-guide-3-intro.png",
              "Practice-guide-4-question.png", "Practice-guide-5-end.png", "Practice-after-guide.png"})
            EXPECT_EQ(pictures.count(picture), 1u) << picture << " in language " << language;
    }
    fs::remove_all(work);
}

}  // namespace
