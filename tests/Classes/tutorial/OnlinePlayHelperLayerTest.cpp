// The duel's guide over the scripted duel, reached as a player reaches it: the home screen's duel
// button, the matchmaking guide, its continue button. Its steps by taps once the scripted duel
// has drawn its start display, the scripted question with its running clock, the last card, and
// the back and close buttons and the back key leaving it for home at any time, with the flag
// cleared, nothing sent and no coins moved. Screenshots of every step in both languages.
#include "Classes/tutorial/DuelGuideSupport.h"

#include "base/widget/BusyDialog.h"
#include "controllers/TutorialOnlineController.h"
#include "data/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "scenes/AnswerButton.h"
#include "scenes/FindingScene.h"
#include "scenes/NoWifiSignalDialog.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/PlayerWrapper.h"
#include "tutorial/FindingHelperLayer.h"
#include "tutorial/OnlinePlayHelperLayer.h"

namespace duelguide {
namespace {

using DuelStep = OnlinePlayHelperLayer::Step;
using engine::automation::screen::find;
using engine::automation::screen::isShown;

class OnlinePlayHelperLayerTest : public DuelGuideTest {
protected:
    // Home, the duel button, the matchmaking guide to its last card, and its continue button.
    void openScriptedDuel() {
        ASSERT_NO_FATAL_FAILURE(reachHome());
        ASSERT_TRUE(driver.tap("challenge")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
        ASSERT_TRUE(driver.waitUntil("the matchmaking guide's last card", [] {
            auto* finding = findInScene<FindingHelperLayer>();
            if (finding != nullptr && finding->isWaitingForTap() && finding->getStep() != FindingHelperLayer::END)
                engine::automation::screen::tapCentre(find("guidelo"));
            return finding != nullptr && finding->getStep() == FindingHelperLayer::END && finding->isWaitingForTap();
        })) << driver.failure();
        ASSERT_TRUE(driver.tap("moretutbtn")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen(screens::ONLINE_PLAY)) << driver.failure();
        play = findInScene<OnlinePlayScene>();
        ASSERT_NE(play, nullptr);
        controller = dynamic_cast<TutorialOnlineController*>(play->getController());
        ASSERT_NE(controller, nullptr) << "the scripted duel, not a real one";
        guide = findInScene<OnlinePlayHelperLayer>();
        ASSERT_NE(guide, nullptr);
    }

    // What leaving the scripted duel must leave behind.
    void expectLeftForHome() {
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        EXPECT_FALSE(helpFind());
        EXPECT_FALSE(qozuser::UserData::shared()->forceFindingTutorial);
        EXPECT_EQ(qozuser::UserData::shared()->me->coin, coinsAtHome);
        EXPECT_FALSE(logged("GameState = GAMEOVER"));
        // The home screen takes taps again, and its duel button now searches without a guide.
        ASSERT_TRUE(driver.tap("challenge")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
        advance(0.5f);
        EXPECT_EQ(findInScene<FindingHelperLayer>(), nullptr);
    }

    void shot(const std::string& step) { screenshot("guide-duel-" + step + "-" + languageName()); }

    OnlinePlayScene* play = nullptr;
    TutorialOnlineController* controller = nullptr;
    OnlinePlayHelperLayer* guide = nullptr;
};

using DuelGuideInBothLanguages = InBothLanguages<OnlinePlayHelperLayerTest>;

TEST_P(DuelGuideInBothLanguages, StepsByTapsShowTheScriptedQuestionAndTheBackButtonGoesHome) {
    ASSERT_NO_FATAL_FAILURE(openScriptedDuel());
    const int sent = countLogged("Data need send");
    // Nothing of the guide before the start display has been drawn and the duel idles.
    EXPECT_EQ(guide->getStep(), HelperLayer::NONE);
    ASSERT_NO_FATAL_FAILURE(untilWaiting(guide, DuelStep::BASIC1));
    {
        auto lock = controller->lockState();
        EXPECT_EQ(controller->getHandledState(), OnlineController::STARTGAME);
    }
    EXPECT_EQ(qozuser::UserData::shared()->opponent->name, "Player2");
    EXPECT_EQ(static_cast<engine::ui::Text*>(find("Text_7"))->getString(),
              LocalizedString("TUT_CHALLENGE_BASIC_NODE_1"));
    shot("basic1");

    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "Panel_2", DuelStep::BASIC2));
    shot("basic2");
    // The points: both bars show how they fill while the step shows.
    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "Panel_2", DuelStep::BASIC3));
    EXPECT_EQ(guide->getWindows().size(), 2u);
    ASSERT_TRUE(driver.waitUntil(
        "the point bars filling", [this] { return play->getLeftPlayer()->pointBar->getPercent() > 50; }, 3))
        << driver.failure();
    shot("basic3");
    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "Panel_2", DuelStep::CHAT));
    advance(0.5f);
    EXPECT_EQ(play->getLeftPlayer()->pointBar->getPercent(), 0) << "the bars stop with the points step";
    shot("chat");
    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "Panel_2", DuelStep::INTRO));
    shot("intro");

    // The question: the "ready" banner, then the scripted question with its clock running.
    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "Panel_2", DuelStep::QUESTION, 15));
    EXPECT_EQ(play->getQuestionText()->getString(), LocalizedString("TUT_CHALLENGE_QUESTION"));
    const char* answers[] = {"TUT_CHALLENGE_ANSWER_A", "TUT_CHALLENGE_ANSWER_B", "TUT_CHALLENGE_ANSWER_C",
                             "TUT_CHALLENGE_ANSWER_D"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(play->getAnswerButtons()[i]->getButton()->getTitleText(), LocalizedString(answers[i])) << i;
    EXPECT_TRUE(play->isClockRunning());
    EXPECT_TRUE(isShown(find("questionnode")));
    shot("question");
    // The clock runs out; the scripted duel only locks its answers and waits.
    advance(12);
    EXPECT_FALSE(play->isClockRunning());
    EXPECT_EQ(play->getRemainingTime(), 0);
    EXPECT_TRUE(guide->isWaitingForTap());

    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "Panel_2", DuelStep::END_TUT));
    EXPECT_TRUE(guide->getWindows().empty());
    EXPECT_TRUE(isShown(find("backtutbtn")));
    EXPECT_EQ(static_cast<engine::ui::Text*>(find("Text_14"))->getString(),
              LocalizedString("TUT_CHALLENGE_SHOW_END_2"));
    shot("end");
    // The end step itself does nothing: the duel stays until the player leaves it.
    ASSERT_TRUE(driver.tap("Panel_2")) << driver.failure();
    advance(3);
    EXPECT_EQ(guide->getStep(), DuelStep::END);
    EXPECT_EQ(runningName(), screens::ONLINE_PLAY);
    // No server was needed: nothing was sent and no network warning showed.
    EXPECT_EQ(countLogged("Data need send"), sent);
    EXPECT_EQ(find("reconnectbtn"), nullptr);

    ASSERT_TRUE(driver.tap("backtutbtn")) << driver.failure();
    ASSERT_NO_FATAL_FAILURE(expectLeftForHome());
}

INSTANTIATE_TEST_SUITE_P(Languages, DuelGuideInBothLanguages, ::testing::Values(1, 2), languageSuffix);

// Leaving at once, mid-animation or while a step waits, by each way out.
struct LeaveCase {
    const char* name;
    int8_t at;
    bool waiting;
    bool backKey;
};

class DuelGuideLeaves : public OnlinePlayHelperLayerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(DuelGuideLeaves, ForHomeWithTheFlagCleared) {
    const LeaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openScriptedDuel());
    ASSERT_TRUE(driver.waitUntil(
        "the step",
        [&] {
            if (guide->isWaitingForTap() && guide->getStep() < c.at)
                engine::automation::screen::tapCentre(find("Panel_2"));
            return guide->getStep() == c.at && guide->isWaitingForTap() == c.waiting;
        },
        30))
        << driver.failure();
    // As after a replay from the guide dialog: the duel's own ways out clear both.
    enableGuides({global::PREF_HELP_FIND.key});
    qozuser::UserData::shared()->forceFindingTutorial = true;
    if (c.backKey) {
        ASSERT_TRUE(driver.key(engine::EventKeyboard::KeyCode::KEY_BACK)) << driver.failure();
    } else {
        ASSERT_TRUE(driver.tap("closebtn")) << driver.failure();
    }
    ASSERT_NO_FATAL_FAILURE(expectLeftForHome());
}

INSTANTIATE_TEST_SUITE_P(Ways, DuelGuideLeaves,
                         ::testing::Values(LeaveCase{"CloseWhileTheFirstStepFadesIn", DuelStep::BASIC1, false, false},
                                           LeaveCase{"CloseWhileTheQuestionWaits", DuelStep::QUESTION, true, false},
                                           LeaveCase{"BackKeyWhileThePointsAnimate", DuelStep::BASIC3, false, true},
                                           LeaveCase{"BackKeyOnTheLastCard", DuelStep::END_TUT, true, true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duelguide

namespace duelguide {
namespace {

// The scripted duel needs no server: with the server gone it still plays its guide to the end,
// with no busy indicator, no network warning and nothing blocking its taps.
class DuelGuideWithoutServer : public OnlinePlayHelperLayerTest {};

TEST_F(DuelGuideWithoutServer, PlaysToTheEndWithoutWarnings) {
    ASSERT_NO_FATAL_FAILURE(openScriptedDuel());
    server().kill();
    ASSERT_TRUE(driver.waitUntil(
        "the guide's last card",
        [&] {
            if (guide->isWaitingForTap() && guide->getStep() < DuelStep::END_TUT)
                engine::automation::screen::tapCentre(find("Panel_2"));
            return guide->getStep() == DuelStep::END_TUT && guide->isWaitingForTap();
        },
        60))
        << driver.failure();
    advance(20);
    EXPECT_FALSE(BusyDialog::shared()->isShown());
    EXPECT_FALSE(NoWifiSignalDialog::shared()->isShown());
    EXPECT_EQ(find("reconnectbtn"), nullptr);
    screenshot("guide-duel-without-server");
    ASSERT_TRUE(driver.tap("backtutbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    EXPECT_FALSE(helpFind());
}

}  // namespace
}  // namespace duelguide
