// The offline games' autoplay plans: a practice game from the home screen to its result and
// back, the day's mission played to the server's end, and the practice guide's pictures. The
// first-run guides (home, practice) are tapped through as a player would.
#include "AutoplayOfflinePlans.h"
#include "AutoplayMenuPlans.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/automation/ScreenDriver.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "scenes/OfflinePlayScene.h"
#include "engine/scene/Node.h"
#include "tutorial/OfflinePlayHelperLayer.h"

namespace client {
namespace {

namespace screen = engine::automation::screen;

constexpr float START_SECONDS = 15.f;
constexpr float LOGIN_SECONDS = 60.f;
constexpr float HOME_SECONDS = 30.f;
constexpr float DIALOG_SECONDS = 10.f;
constexpr float GAME_START_SECONDS = 20.f;
// A practice game is 90 seconds; a mission as long as the server's offer says (90 by default),
// and the result comes a few seconds after. Both stay inside the tests' bound on a whole run
// (240 s), so a plan that cannot go on says where instead of being stopped.
constexpr float PRACTICE_SECONDS = 150.f;
constexpr float MISSION_SECONDS = 180.f;
// How long the player reads a question before answering.
constexpr float READ_SECONDS = 1.5f;
// A guide: the screen's intro (2.8 s), then each step's animation (the question's is 2.2 s).
constexpr float GUIDE_STEP_SECONDS = 15.f;
constexpr float GUIDE_SECONDS = 60.f;
// Between two taps on a guide that is still animating.
constexpr int GUIDE_TAP_EVERY_FRAMES = 15;
constexpr float SETTLE_SECONDS = 1.2f;
constexpr char GAME_CLOCK_WATCH_KEY[] = "autoplay.gameClockWatch";

// The answers, and the close button of the advertisement the result may bring.
const char AD_CLOSE[] = "adoverlay/closebtn";
const std::vector<std::string> ANSWERS = {"Button_1", "Button_1_0", "Button_1_1", "Button_1_2", AD_CLOSE};

// The practice guide on the running screen, or null.
OfflinePlayHelperLayer* practiceGuide() {
    engine::Node* panel = screen::find(OfflinePlayHelperLayer::GUIDE_NODE);
    return panel != nullptr ? dynamic_cast<OfflinePlayHelperLayer*>(panel->getParent()) : nullptr;
}

// The practice guide shows `node` in full and waits for a tap.
bool guideWaitsOn(const char* node) {
    OfflinePlayHelperLayer* guide = practiceGuide();
    engine::Node* shown = screen::find(node);
    return guide != nullptr && guide->isWaitingForTap() && shown != nullptr && screen::isShown(shown) &&
           shown->getOpacity() == 255;
}

// On the practice screen: taps through its guide when it shows (each settled step, then
// continue on the end card), and goes on once no guide is left.
AutoplayStep passPracticeGuide(float timeoutSeconds) {
    return AutoplayStep::waitUntil(
        "the practice guide passed",
        [] {
            if (screen::currentName() != "Practice")
                return false;
            OfflinePlayHelperLayer* guide = practiceGuide();
            if (guide == nullptr)
                return true;
            if (guide->isWaitingForTap()) {
                engine::Node* go = screen::find("continuetutbtn");
                screen::tapCentre(
                    go != nullptr && screen::isShown(go) ? go : screen::find(OfflinePlayHelperLayer::GUIDE_NODE));
            }
            return false;
        },
        timeoutSeconds);
}

// The real time the practice game's clock ran, measured frame by frame from its start to the
// game's end: a CALL step starts the watch, a REPORT step prints it.
struct GameClockWatch {
    double seconds = 0;
    bool wasRunning = false;
    std::chrono::steady_clock::time_point last;
};

AutoplayStep watchGameClock(std::shared_ptr<GameClockWatch> watch) {
    return AutoplayStep::call("watch the game clock", [watch] {
        engine::Scheduler* scheduler = engine::Director::shared().getScheduler();
        scheduler->schedule(
            [watch, scheduler](float) {
                const auto now = std::chrono::steady_clock::now();
                OfflinePlayScene* play = screen::findOfKind<OfflinePlayScene>();
                const bool over = play != nullptr && (play->getGameState() == OfflinePlayScene::GAME_OVER ||
                                                      play->getGameState() == OfflinePlayScene::GAME_OVERED);
                const bool running = play != nullptr && play->isGameClockRunning() && !over;
                if (running && watch->wasRunning)
                    watch->seconds += std::chrono::duration<double>(now - watch->last).count();
                if (watch->wasRunning && over)
                    scheduler->unschedule(GAME_CLOCK_WATCH_KEY, watch.get());
                watch->wasRunning = running;
                watch->last = now;
            },
            watch.get(), 0.f, false, GAME_CLOCK_WATCH_KEY);
    });
}

AutoplayPlan offlinePlan(const char* homeButton, const char* screenName, float playSeconds) {
    AutoplayPlan plan = {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
        skipHomeGuide(),
        AutoplayStep::tap("Home", homeButton, HOME_SECONDS),
        AutoplayStep::tap("Home", "acceptbtn", DIALOG_SECONDS),
        AutoplayStep::awaitScreen(screenName, GAME_START_SECONDS),
    };
    if (std::string(screenName) == "Practice") {
        auto watch = std::make_shared<GameClockWatch>();
        const AutoplayPlan rest = {
            watchGameClock(watch),
            passPracticeGuide(GUIDE_SECONDS),
            AutoplayStep::tapAnyUntil(screenName, ANSWERS, READ_SECONDS, "backbtn", playSeconds),
            AutoplayStep::reportLine([watch] {
                char line[64];
                std::snprintf(line, sizeof line, "autoplay: practice game time %.1f s", watch->seconds);
                return std::string(line);
            }),
            // An advertisement may still come over the result: close it, then back home.
            AutoplayStep::tapAny(screenName, AD_CLOSE, "backbtn", DIALOG_SECONDS),
            AutoplayStep::tapUnlessScreen("backbtn", "Home", DIALOG_SECONDS),
            AutoplayStep::awaitScreen("Home", HOME_SECONDS),
        };
        plan.insert(plan.end(), rest.begin(), rest.end());
        return plan;
    }
    // A mission has no guide. A lost one brings an advertisement over its result; closing it
    // takes the game to the background and back, and the result stays. So: answer, close the
    // advertisement, or leave the result, until home comes.
    std::vector<std::string> choices = ANSWERS;
    choices.push_back("backbtn");
    plan.push_back(AutoplayStep::answerUntilScreen(screenName, choices, "Home", playSeconds));
    plan.push_back(AutoplayStep::awaitScreen("Home", HOME_SECONDS));
    return plan;
}

AutoplayPlan practiceGuidePlan() {
    AutoplayPlan plan = {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
        skipHomeGuide(),
    };
    const std::vector<AutoplayStep> guide = offlineGuideTourSteps(false);
    plan.insert(plan.end(), guide.begin(), guide.end());
    return plan;
}

}  // namespace

std::vector<AutoplayStep> offlineGuideTourSteps(bool fromGuideDialog) {
    std::vector<AutoplayStep> steps;
    if (fromGuideDialog) {
        steps.push_back(AutoplayStep::tap("Home", "btn_help", HOME_SECONDS));
        steps.push_back(AutoplayStep::tap("Home", "dialoglo/practicebtn", DIALOG_SECONDS));
    } else {
        steps.push_back(AutoplayStep::tap("Home", "practice", HOME_SECONDS));
        steps.push_back(AutoplayStep::tap("Home", "acceptbtn", DIALOG_SECONDS));
    }
    steps.push_back(AutoplayStep::awaitScreen("Practice", GAME_START_SECONDS));
    struct Shot {
        const char* node;
        const char* picture;
    };
    const Shot shots[] = {
        {"totaltimenode", "Practice-guide-1-time"}, {"rightansnode", "Practice-guide-2-right-answers"},
        {"intronode", "Practice-guide-3-intro"},    {"questionnode", "Practice-guide-4-question"},
        {"endnode", "Practice-guide-5-end"},
    };
    for (const Shot& shot : shots) {
        const char* node = shot.node;
        steps.push_back(AutoplayStep::waitUntil(
            std::string("the practice guide's ") + node, [node] { return guideWaitsOn(node); }, GUIDE_STEP_SECONDS));
        steps.push_back(AutoplayStep::snapshot("Practice", shot.picture, 0.f));
        if (std::string(node) != "endnode")
            steps.push_back(AutoplayStep::tap("Practice", OfflinePlayHelperLayer::GUIDE_NODE, DIALOG_SECONDS));
    }
    const std::vector<AutoplayStep> rest = {
        AutoplayStep::tap("Practice", "continuetutbtn", DIALOG_SECONDS),
        AutoplayStep::waitUntil(
            "the practice guide gone", [] { return practiceGuide() == nullptr; }, DIALOG_SECONDS),
        AutoplayStep::snapshot("Practice", "Practice-after-guide", SETTLE_SECONDS),
        AutoplayStep::tap("Practice", "Panel_1/Button_2", DIALOG_SECONDS),
        AutoplayStep::tap("Practice", "yesbtn", DIALOG_SECONDS),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

void addOfflinePlans(std::map<std::string, AutoplayPlan>& plans) {
    plans["practice"] = offlinePlan("practice", "Practice", PRACTICE_SECONDS);
    plans["mission"] = offlinePlan("account", "Mission", MISSION_SECONDS);
    plans["practice-guide"] = practiceGuidePlan();
}

}  // namespace client
