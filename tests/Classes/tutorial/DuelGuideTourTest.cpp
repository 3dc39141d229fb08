// The tour's part for the matchmaking and duel guides, played by the autoplay itself on the real
// screens against the real server: from the home screen through every step of both guides with
// a picture of each, and home again.
#include "Classes/tutorial/DuelGuideSupport.h"

#include "AutoplayDuelPlan.h"

namespace duelguide {
namespace {

TEST_F(DuelGuideTest, TheTourStepsPlayBothGuidesWithAPictureOfEveryStep) {
    ASSERT_NO_FATAL_FAILURE(reachHome());
    std::vector<std::string> lines, pictures;
    client::Autoplay autoplay(
        client::findingGuideTourSteps(), [&](const std::string& line) { lines.push_back(line); },
        [](client::Autoplay::Result) {});
    autoplay.setSnapshotSink([&](const std::string& name) { pictures.push_back(name); });
    autoplay.start();
    ASSERT_TRUE(driver.waitUntil(
        "the tour's guide steps", [&] { return autoplay.result() != client::Autoplay::Result::RUNNING; }, 180))
        << driver.failure();
    ASSERT_EQ(autoplay.result(), client::Autoplay::Result::DONE) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"Finding-guide-time", "Finding-guide-back", "Finding-guide-coin",
                                        "Finding-guide-end", "OnlinePlay-guide-basic1", "OnlinePlay-guide-basic2",
                                        "OnlinePlay-guide-basic3", "OnlinePlay-guide-chat", "OnlinePlay-guide-intro",
                                        "OnlinePlay-guide-question", "OnlinePlay-guide-end"}));
    EXPECT_EQ(runningName(), screens::HOME);
    EXPECT_FALSE(helpFind());
    EXPECT_EQ(qozuser::UserData::shared()->me->coin, coinsAtHome);
}

}  // namespace
}  // namespace duelguide
