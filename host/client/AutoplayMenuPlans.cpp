#include "AutoplayMenuPlans.h"

#include <memory>

#include "AutoplayDuelPlan.h"
#include "AutoplayOfflinePlans.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/ui/Button.h"
#include "tutorial/HomeHelperLayer.h"

namespace client {
namespace {

namespace screen = engine::automation::screen;

constexpr float TAP_SECONDS = 20.f;
// A dialog's entry animation, a reply from the server, and a little margin.
constexpr float SETTLE_SECONDS = 1.2f;
// A guide step's text has faded in once it waits for a tap.
constexpr float GUIDE_SETTLE_SECONDS = 0.1f;
// Frames the home screen shows without its guide before a plan takes it as gone.
constexpr int HOME_CLEAR_FRAMES = 45;

HomeHelperLayer* homeGuide() {
    return dynamic_cast<HomeHelperLayer*>(screen::find("HomeHelperLayer"));
}

struct GuideStep {
    HomeHelperLayer::Step step;
    const char* picture;
};

constexpr GuideStep GUIDE_STEPS[] = {
    {HomeHelperLayer::CHALLENGE, "HomeGuide-1-duel"},  {HomeHelperLayer::PRACTICE, "HomeGuide-2-practice"},
    {HomeHelperLayer::ACCOUNT, "HomeGuide-3-mission"}, {HomeHelperLayer::SHARE, "HomeGuide-4-share"},
    {HomeHelperLayer::VIDEO, "HomeGuide-5-video"},     {HomeHelperLayer::RANKING, "HomeGuide-6-ranking"},
    {HomeHelperLayer::INVITE, "HomeGuide-7-invite"},
};

// Waits until the home guide shows `step` and waits for a tap.
AutoplayStep awaitGuideStep(HomeHelperLayer::Step step, const std::string& what) {
    return AutoplayStep::waitUntil(
        what,
        [step] {
            HomeHelperLayer* guide = homeGuide();
            return guide != nullptr && guide->getStep() == step && guide->isWaitingForTap();
        },
        TAP_SECONDS);
}

AutoplayStep awaitGuideGone() {
    return AutoplayStep::waitUntil(
        "the home guide gone", [] { return homeGuide() == nullptr; }, TAP_SECONDS);
}

// Every step of the home guide by taps on the guide, with a picture of each when `pictures`.
void passHomeGuide(AutoplayPlan& plan, bool pictures, const std::string& prefix) {
    for (const GuideStep& s : GUIDE_STEPS) {
        plan.push_back(awaitGuideStep(s.step, std::string("the home guide's step ") + s.picture));
        if (pictures)
            plan.push_back(AutoplayStep::snapshot("Home", prefix + s.picture, GUIDE_SETTLE_SECONDS));
        plan.push_back(AutoplayStep::tap("Home", "HomeHelperLayer/guidelo", TAP_SECONDS));
    }
    plan.push_back(awaitGuideGone());
}

}  // namespace

AutoplayStep skipHomeGuide() {
    // The guide comes as the home screen's entry ends: the plan goes on once the screen has
    // shown for a moment without one.
    auto clearFrames = std::make_shared<int>(0);
    return AutoplayStep::waitUntil(
        "the home guide skipped",
        [clearFrames] {
            HomeHelperLayer* guide = homeGuide();
            if (guide == nullptr)
                return screen::currentName() == "Home" && ++*clearFrames >= HOME_CLEAR_FRAMES;
            *clearFrames = 0;
            engine::Node* skip = guide->getSkipButton();
            if (guide->isWaitingForTap() && screen::isTouchable(skip))
                screen::tapCentre(skip);
            return false;
        },
        TAP_SECONDS);
}

AutoplayPlan tourPlan(AutoplayPlan plan) {
    // The first-run guide over the home screen. A data folder that has seen it already has no
    // guide: the help button and the guide dialog's home choice bring it, as a player would.
    plan.push_back(AutoplayStep::tapUnlessShown("btn_help", "HomeHelperLayer/guidelo", "", TAP_SECONDS));
    plan.push_back(AutoplayStep::tapUnlessShown("dialoglo/homebtn", "HomeHelperLayer/guidelo", "", TAP_SECONDS));
    passHomeGuide(plan, true, "");
    // The guide dialog, and the home guide again from it (skipped after its first step).
    plan.push_back(AutoplayStep::tap("Home", "btn_help", TAP_SECONDS));
    plan.push_back(AutoplayStep::snapshot("Home", "Guide", SETTLE_SECONDS));
    plan.push_back(AutoplayStep::tap("Home", "dialoglo/homebtn", TAP_SECONDS));
    plan.push_back(awaitGuideStep(HomeHelperLayer::CHALLENGE, "the replayed home guide"));
    plan.push_back(AutoplayStep::snapshot("Home", "HomeGuide-replay", GUIDE_SETTLE_SECONDS));
    plan.push_back(AutoplayStep::tap("Home", "HomeHelperLayer/skipbtn", TAP_SECONDS));
    plan.push_back(awaitGuideGone());
    // The other guides, each from the guide dialog to its end on the home screen: matchmaking and
    // the scripted duel after it, then practice.
    for (const std::vector<AutoplayStep>& guide : {findingGuideTourSteps(), offlineGuideTourSteps(true)})
        plan.insert(plan.end(), guide.begin(), guide.end());
    const AutoplayPlan tour = {
        AutoplayStep::snapshot("Home", "Home", SETTLE_SECONDS),
        // Leaderboards: today, then this week, then back.
        AutoplayStep::tap("Home", "ranking", TAP_SECONDS),
        AutoplayStep::awaitScreen("Ranking", TAP_SECONDS),
        AutoplayStep::snapshot("Ranking", "Ranking-today", SETTLE_SECONDS),
        AutoplayStep::tap("Ranking", "Button_2", TAP_SECONDS),
        AutoplayStep::snapshot("Ranking", "Ranking-week", SETTLE_SECONDS),
        AutoplayStep::tap("Ranking", "Button_5", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        // The coin shop with the store's packs, then back.
        AutoplayStep::tap("Home", "Button_2", TAP_SECONDS),
        AutoplayStep::awaitScreen("Charging", TAP_SECONDS),
        AutoplayStep::snapshot("Charging", "Charging", SETTLE_SECONDS),
        AutoplayStep::tap("Charging", "backbtn", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        // Profile and avatar: the avatar in use cannot be chosen, so one of two others.
        AutoplayStep::tap("Home", "Button_1", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Profile", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "changeavatar", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Avatar", SETTLE_SECONDS),
        AutoplayStep::tapAny("Home", "avatars/Button_7", "avatars/Button_8", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Profile-new-avatar", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        // Settings: one switch, then the language list, closed again.
        AutoplayStep::tap("Home", "btn_setting", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Setting", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "Button_3", TAP_SECONDS),
        AutoplayStep::tap("Home", "langbtn", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Language", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "langclosebtn", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Setting-changed", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        // The developer information and the news page.
        AutoplayStep::tap("Home", "btn_info", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "DevInfo", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        AutoplayStep::tap("Home", "btn_mail", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Webview", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Home-again", SETTLE_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
    };
    plan.insert(plan.end(), tour.begin(), tour.end());
    return plan;
}

}  // namespace client
