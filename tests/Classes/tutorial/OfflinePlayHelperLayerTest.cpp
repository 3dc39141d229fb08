// The first practice game's guide on the headless backend against the real server: a new player
// pays the fee on the home screen, the practice screen stops after its intro and the guide walks
// through the game clock, the right-answer counter, the intro and the first question by taps;
// its continue button hands the game on with the clocks running, its back and close buttons
// and the back key go home. The "help_offline" flag is written only by those buttons and kept
// across a restart of the preferences store; the guide dialog's replay shows it once more;
// missions never show it. Screenshots of every step in English and Vietnamese go to the
// build's screens/.
#include <ostream>
#include <string>
#include <vector>

#include "../scenes/OfflineTestSupport.h"
#include "GlobalNames.h"
#include "controllers/PracticeController.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/base/EventDispatcher.h"
#include "engine/input/EventKeyboard.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "scenes/BaseScene.h"
#include "scenes/OfflinePlayScene.h"
#include "tutorial/OfflinePlayHelperLayer.h"

namespace {

using namespace offlinetest;
namespace automation = engine::automation::screen;

struct GuideStep {
    const char* node;
    const char* text;
    const char* key;
    const char* lit;  // the control under the open window, or null: no window
};
const GuideStep OFFLINE_GUIDE_STEPS[] = {
    {"totaltimenode", "Text_2", "TUT_PRATICE_TIME_FOR_MATCH", "Panel_1"},
    {"rightansnode", "Text_3", "TUT_PRATICE_CORRECT_QUESTION_NUMBER", "right_ans_bg_1"},
    {"intronode", "Text_4", "TUT_PRATICE_INTRO", "Panel_3"},
    {"questionnode", "Text_5", "TUT_PRATICE_TIME_FOR_QUESTION", "Panel_2"},
    {"endnode", "Text_6", "TUT_PRATICE_END", nullptr},
};
const char* const STEP_NODES[] = {"totaltimenode", "rightansnode", "intronode", "questionnode", "endnode"};

class OfflineGuideTest : public OfflineScreenTest {
protected:
    void SetUp() override {
        OfflineScreenTest::SetUp();
        // A first start: the flag was never written.
        enableGuides({global::PREF_HELP_OFFLINE.key});
        qozuser::UserData::shared()->forceOfflineTutorial = false;
    }
    void TearDown() override {
        qozuser::UserData::shared()->forceOfflineTutorial = false;
        OfflineScreenTest::TearDown();
    }

    static OfflinePlayHelperLayer* guide() {
        return engine::automation::screen::findOfKind<OfflinePlayHelperLayer>();
    }

    static PracticeController* practice() {
        Scene* screen = play();
        return screen != nullptr ? dynamic_cast<PracticeController*>(screen->getController()) : nullptr;
    }

    // The step's node is shown in full and the guide waits for a tap.
    bool waitForStep(const char* node) {
        return driver.waitUntil(std::string("the guide's step ") + node, [node] {
            OfflinePlayHelperLayer* layer = guide();
            engine::Node* shown = automation::find(node);
            return layer != nullptr && layer->isWaitingForTap() && shown != nullptr && automation::isShown(shown) &&
                   shown->getOpacity() == 255;
        });
    }

    // Whether one open window of the guide covers the control (its whole rectangle, a point of
    // rounding aside). The layer and its stencil sit at the screen's origin.
    static bool litOver(OfflinePlayHelperLayer* layer, const char* control) {
        engine::Node* node = automation::find(std::string("Panel_4/") + control);
        if (node == nullptr)
            return false;
        const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Size size = node->getContentSize();
        const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        for (engine::Sprite* window : layer->getWindows()) {
            const engine::Rect box = window->getBoundingBox();
            if (window->getScaleX() > 0 && box.origin.x <= a.x + 1 && box.origin.y <= a.y + 1 &&
                box.origin.x + box.size.width >= b.x - 1 && box.origin.y + box.size.height >= b.y - 1)
                return true;
        }
        return false;
    }

    static bool tapGuide() { return automation::tapCentre(automation::find("Panel_6")); }

    // The only step node on display.
    static std::string shownStep() {
        std::string shown;
        for (const char* node : STEP_NODES) {
            engine::Node* found = automation::find(node);
            if (found == nullptr || !automation::isShown(found))
                continue;
            if (!shown.empty())
                shown += ",";
            shown += node;
        }
        return shown;
    }

    // Taps through the guide up to the step `node` (waiting for each step to settle).
    void tapThroughTo(const char* node) {
        for (const char* step : STEP_NODES) {
            ASSERT_TRUE(waitForStep(step)) << driver.failure();
            if (std::string(step) == node)
                return;
            ASSERT_TRUE(tapGuide());
        }
    }

    // The give-up button and its confirmation: back home.
    void giveUp() {
        ASSERT_TRUE(driver.tap("Panel_1/Button_2")) << driver.failure();
        ASSERT_TRUE(driver.tap("yesbtn")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    }

    // The flag as a restarted game reads it from the store's file.
    static bool storedFlag() {
        engine::UserDefault::shared().reload();
        return engine::UserDefault::shared().getBoolForKey(global::PREF_HELP_OFFLINE.key,
                                                           global::PREF_HELP_OFFLINE.defaultValue);
    }

    // The guide is gone and the practice game plays: the clocks run, the next tap is judged.
    void expectTheGamePlaysOn() {
        ASSERT_TRUE(driver.waitUntil("the guide removed", [] { return guide() == nullptr; })) << driver.failure();
        Scene* screen = play();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(practice(), nullptr);
        EXPECT_FALSE(practice()->showTutorial);
        EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
        EXPECT_TRUE(screen->isAnswerClockRunning());
        EXPECT_TRUE(screen->isGameClockRunning());
        const int gameLeft = screen->getGameTimeLeft();
        advance(2.5f);
        EXPECT_EQ(screen->getGameTimeLeft(), gameLeft - 2);
        EXPECT_EQ(screen->getAnswerClockLabel()->getString(), "8");
        EXPECT_GT(screen->getGameTimeBar()->getPercent(), 0.f);
        ASSERT_TRUE(answer(true)) << driver.failure();
        advance(3);
        EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 1);
        ASSERT_TRUE(answer(false)) << driver.failure();
        advance(3);
        EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 1);
        EXPECT_EQ(countLogged("--> Wrong answer"), 1);
    }
};

// A new player's first practice game, in both languages: the screen waits in "Complete init",
// each step comes by a tap on the guide in the design's order with its own text, a tap during a
// step's animation is ignored, the question step brings the first question without its clocks,
// the end card replaces the lit windows, and continue plays the game on with the flag cleared.
class GuideInLanguage : public OfflineGuideTest, public ::testing::WithParamInterface<int> {};

TEST_P(GuideInLanguage, StepsByTapsInOrderThenContinuePlaysTheGame) {
    const int language = GetParam();
    const std::string suffix = language == 1 ? "_vn" : "_en";
    reachHome(language);
    startPractice();
    ASSERT_TRUE(waitForStep("totaltimenode")) << driver.failure();
    Scene* screen = play();
    OfflinePlayHelperLayer* layer = guide();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_INIT);
    EXPECT_FALSE(screen->isAnswerClockRunning());
    EXPECT_FALSE(screen->isGameClockRunning());
    // Nothing moves on without a tap: the screen stays after its intro.
    advance(5);
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_INIT);
    EXPECT_EQ(screen->getGameTimeLeft(), IController::PLAY_TIME);

    for (size_t i = 0; i < std::size(OFFLINE_GUIDE_STEPS); ++i) {
        const GuideStep& step = OFFLINE_GUIDE_STEPS[i];
        SCOPED_TRACE(step.node);
        ASSERT_TRUE(waitForStep(step.node)) << driver.failure();
        EXPECT_EQ(shownStep(), step.node);
        auto* text = dynamic_cast<engine::ui::Text*>(automation::find(std::string(step.node) + "/" + step.text));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), LocalizedString(step.key));
        EXPECT_EQ(screen->isAnswerClockRunning(), false);
        EXPECT_EQ(screen->isGameClockRunning(), false);
        if (std::string(step.node) == "questionnode") {
            // The controller drew the first question; it waits with its full ten seconds.
            EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
            EXPECT_EQ(screen->getQuestionNumber(), 1);
            EXPECT_EQ(screen->getAnswerClockLabel()->getString(), "10");
            EXPECT_TRUE(answerButton(true) != nullptr && answerButton(true)->isVisible());
        }
        if (step.lit != nullptr) {
            EXPECT_EQ(layer->openWindowCount(), 1);
            EXPECT_TRUE(litOver(layer, step.lit)) << "no open window over " << step.lit;
        } else {
            EXPECT_EQ(layer->openWindowCount(), 0);
            EXPECT_TRUE(automation::isTouchable(automation::find("continuetutbtn")));
            EXPECT_TRUE(automation::isTouchable(automation::find("backtutbtn")));
        }
        advance(0.3f);
        screenshot("offlinetut_" + std::to_string(i + 1) + "_" + step.node + suffix);
        if (std::string(step.node) == "endnode")
            break;
        // Two quick taps move one step: the second falls in the next step's animation.
        ASSERT_TRUE(tapGuide());
        advance(ScreenTest::FRAME * 3);
        tapGuide();
        ASSERT_TRUE(waitForStep(OFFLINE_GUIDE_STEPS[i + 1].node)) << driver.failure();
        EXPECT_EQ(shownStep(), OFFLINE_GUIDE_STEPS[i + 1].node);
        EXPECT_EQ(layer->getStep(), static_cast<int>(i) + 2);
    }
    EXPECT_TRUE(storedFlag());

    ASSERT_TRUE(driver.tap("continuetutbtn")) << driver.failure();
    expectTheGamePlaysOn();
    EXPECT_FALSE(storedFlag());
    EXPECT_FALSE(qozuser::UserData::shared()->forceOfflineTutorial);
    // The dimmer is gone from the picture.
    advance(0.5f);
    screenshot("offlinetut_after_continue" + suffix);
}

INSTANTIATE_TEST_SUITE_P(EnglishAndVietnamese, GuideInLanguage, ::testing::Values(2, 1));

// Each way out of the guide that leaves the game: the back and close buttons and the back key.
// They act only once a step has settled (the buttons) or at any time (the back key, so the
// guide never holds the screen), write the flag false to the store, clear the guide dialog's
// request and go home, where the menu takes taps again.
struct WayOut {
    const char* name;
    const char* atStep;    // the step shown when the player leaves
    const char* button;    // null: the back key
    bool duringAnimation;  // the back key pressed while the step still fades in
};
const WayOut WAYS_OUT[] = {
    {"CloseAtTheFirstStep", "totaltimenode", "closebtn", false},
    {"CloseAtTheQuestion", "questionnode", "closebtn", false},
    {"BackAtTheEndCard", "endnode", "backtutbtn", false},
    {"BackKeyDuringAnAnimation", "rightansnode", nullptr, true},
    {"BackKeyAtTheEndCard", "endnode", nullptr, false},
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

class LeavingTheGuide : public OfflineGuideTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(LeavingTheGuide, WritesTheFlagAndGoesHome) {
    const WayOut& way = GetParam();
    reachHome(2);
    qozuser::UserData::shared()->forceOfflineTutorial = true;
    startPractice();
    if (way.duringAnimation) {
        tapThroughTo("totaltimenode");
        ASSERT_TRUE(tapGuide());
        advance(ScreenTest::FRAME * 3);
        ASSERT_FALSE(guide()->isWaitingForTap());
    } else {
        tapThroughTo(way.atStep);
    }
    if (way.button != nullptr) {
        ASSERT_TRUE(driver.tap(way.button)) << driver.failure();
    } else {
        ASSERT_TRUE(driver.key(engine::EventKeyboard::KeyCode::KEY_BACK)) << driver.failure();
    }
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_FALSE(storedFlag());
    EXPECT_FALSE(qozuser::UserData::shared()->forceOfflineTutorial);
    // The home screen is playable: its practice button opens the fee dialog.
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    EXPECT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
}

INSTANTIATE_TEST_SUITE_P(OfflineGuide, LeavingTheGuide, ::testing::ValuesIn(WAYS_OUT),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// The close button only acts on a settled step: pressed while a step fades in, it does nothing.
TEST_F(OfflineGuideTest, CloseDuringAnAnimationDoesNothing) {
    reachHome(2);
    startPractice();
    tapThroughTo("totaltimenode");
    ASSERT_TRUE(tapGuide());
    advance(ScreenTest::FRAME * 2);
    ASSERT_FALSE(guide()->isWaitingForTap());
    automation::tapCentre(automation::find("closebtn"));
    ASSERT_TRUE(waitForStep("rightansnode")) << driver.failure();
    EXPECT_EQ(automation::currentName(), "Practice");
    EXPECT_TRUE(storedFlag());
}

// A tap on the end card itself (not on its buttons) ends the guide as continue does, but only
// the buttons write the flag: the next practice game shows the guide again.
TEST_F(OfflineGuideTest, ATapOnTheEndCardPlaysOnAndKeepsTheGuideForNextTime) {
    reachHome(2);
    startPractice();
    tapThroughTo("endnode");
    ASSERT_TRUE(tapGuide());
    expectTheGamePlaysOn();
    EXPECT_TRUE(storedFlag());

    giveUp();
    startPractice();
    EXPECT_TRUE(waitForStep("totaltimenode")) << driver.failure();
}

// After the guide has been finished once the flag stays false, also after the store is read
// again as at a new start: the next practice game runs its own start with no guide. The guide
// dialog's request then shows it once more, and only once.
TEST_F(OfflineGuideTest, LaterStartsPlayWithoutTheGuideUntilTheGuideDialogAsks) {
    reachHome(2);
    startPractice();
    tapThroughTo("endnode");
    ASSERT_TRUE(driver.tap("continuetutbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the guide removed", [] { return guide() == nullptr; })) << driver.failure();
    giveUp();

    EXPECT_FALSE(storedFlag());  // re-read from the file, as a restarted game does
    startPractice();
    ASSERT_TRUE(waitForQuestion()) << driver.failure();
    EXPECT_EQ(guide(), nullptr);
    EXPECT_TRUE(logged("--> Prepare start"));
    EXPECT_TRUE(play()->isAnswerClockRunning());
    giveUp();

    // The guide dialog's replay.
    qozuser::UserData::shared()->forceOfflineTutorial = true;
    startPractice();
    ASSERT_TRUE(waitForStep("totaltimenode")) << driver.failure();
    ASSERT_TRUE(driver.tap("closebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_FALSE(qozuser::UserData::shared()->forceOfflineTutorial);
    startPractice();
    ASSERT_TRUE(waitForQuestion()) << driver.failure();
    EXPECT_EQ(guide(), nullptr);
}

// Going to the background under the guide's first question neither shows the pause dialog nor
// starts the clocks; the guide goes on when the game comes back and continue starts them.
TEST_F(OfflineGuideTest, TheBackgroundUnderTheGuideLeavesTheClocksToIt) {
    reachHome(2);
    startPractice();
    tapThroughTo("questionnode");
    engine::Director& director = engine::Director::shared();
    BaseScene::pauseRunningSceneToBackground();
    director.getEventDispatcher()->dispatchCustomEvent(global::EVENT_APP_STATUS,
                                                       const_cast<char*>(global::APP_BACKGROUND));
    advance(3);
    director.getEventDispatcher()->dispatchCustomEvent(global::EVENT_APP_STATUS,
                                                       const_cast<char*>(global::APP_FOREGROUND));
    BaseScene::resumeRunningSceneFromBackground();
    advance(1);
    EXPECT_EQ(automation::find("resumebtn"), nullptr);
    EXPECT_FALSE(play()->isAnswerClockRunning());
    EXPECT_FALSE(play()->isGameClockRunning());
    ASSERT_TRUE(tapGuide());
    ASSERT_TRUE(waitForStep("endnode")) << driver.failure();
    ASSERT_TRUE(driver.tap("continuetutbtn")) << driver.failure();
    expectTheGamePlaysOn();
}

// The day's mission shares the screen but never the guide, not even for a new player nor after
// the guide dialog asked for it: the server's first question comes with its clocks running, and
// the request stays for the next practice game.
TEST_F(OfflineGuideTest, AMissionNeverShowsTheGuide) {
    reachHome(2);
    ASSERT_TRUE(qozuser::UserData::shared()->mission->available);
    qozuser::UserData::shared()->forceOfflineTutorial = true;
    ASSERT_TRUE(driver.tap("account")) << driver.failure();
    ASSERT_TRUE(driver.tap("acceptbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Mission")) << driver.failure();
    ASSERT_TRUE(
        waitForServer([] { return play() != nullptr && play()->getGameState() == Scene::COMPLETE_SHOW_QUESTION; }, 20))
        << "the mission's first question";
    EXPECT_EQ(guide(), nullptr);
    EXPECT_EQ(automation::find("Panel_6"), nullptr);
    EXPECT_TRUE(play()->isAnswerClockRunning());
    EXPECT_TRUE(storedFlag());
    EXPECT_TRUE(qozuser::UserData::shared()->forceOfflineTutorial);
}

}  // namespace
