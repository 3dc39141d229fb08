// The matchmaking guide over the real matchmaking screen, opened from the home screen's duel
// button as a first-time player does: its steps by taps (and only once a step waits), no search
// and no time-out while it shows, the staged match, the close button, the back key, the flag
// across a restart of the preferences store, the forced replay, and no guide for a fast-play
// match. Screenshots of every step in both languages.
#include "Classes/tutorial/DuelGuideSupport.h"

#include "data/LocalizedString.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/FindingScene.h"
#include "tutorial/FindingHelperLayer.h"

namespace duelguide {
namespace {

using FindingStep = FindingHelperLayer::Step;
using engine::automation::screen::find;
using engine::automation::screen::isShown;

class FindingHelperLayerTest : public DuelGuideTest {
protected:
    // From the home screen through the duel button to the guide's first explained step.
    void openGuide() {
        ASSERT_NO_FATAL_FAILURE(reachHome());
        ASSERT_TRUE(driver.tap("challenge")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
        finding = findInScene<FindingScene>();
        ASSERT_TRUE(driver.waitUntil("the matchmaking guide", [this] {
            guide = findInScene<FindingHelperLayer>();
            return guide != nullptr;
        })) << driver.failure();
        ASSERT_NO_FATAL_FAILURE(untilWaiting(guide, FindingStep::TIME));
    }

    // The lit window's centre sits on the control's centre (world space, within a point).
    static void expectLitOver(engine::Sprite* window, engine::Node* control) {
        ASSERT_NE(window, nullptr);
        ASSERT_NE(control, nullptr);
        const engine::Size w = window->getContentSize(), c = control->getContentSize();
        const engine::Vec2 a = window->convertToWorldSpace(engine::Vec2(w.width / 2, w.height / 2));
        const engine::Vec2 b = control->convertToWorldSpace(engine::Vec2(c.width / 2, c.height / 2));
        EXPECT_NEAR(a.x, b.x, 1.0f);
        EXPECT_NEAR(a.y, b.y, 1.0f);
        EXPECT_GT(window->getScaleX(), 0.f);
    }

    void shot(const std::string& step) { screenshot("guide-finding-" + step + "-" + languageName()); }

    FindingScene* finding = nullptr;
    FindingHelperLayer* guide = nullptr;
};

using FindingGuideInBothLanguages = InBothLanguages<FindingHelperLayerTest>;

TEST_P(FindingGuideInBothLanguages, StepsByTapsStageAMatchWithoutSearchingAndTheCloseButtonEndsIt) {
    ASSERT_NO_FATAL_FAILURE(openGuide());
    const int sent = countLogged("Data need send");
    EXPECT_TRUE(finding->isTutorial());
    EXPECT_TRUE(isShown(find("timenode")));
    EXPECT_EQ(static_cast<engine::ui::Text*>(find("timetxt"))->getString(),
              LocalizedString("TUT_FINDING_SHOW_FINDING"));
    shot("time");

    // The search animation runs for as long as the guide shows and never gives up; a search
    // sent by mistake would meet the server's bot within a second of real time.
    setRealTimeFrames(true);
    advance(2.5f);
    setRealTimeFrames(false);
    advance(12);
    EXPECT_GT(finding->getSeconds(), qozuser::UserData::shared()->findingWaitSeconds);
    EXPECT_FALSE(finding->getWarningNode()->isVisible()) << "no time-out during the guide";
    EXPECT_EQ(runningName(), screens::FINDING);
    EXPECT_EQ(finding->getTitleText()->getString(), LocalizedString("FINDING_TITLE_WHEN_FINDING"));
    EXPECT_TRUE(guide->isWaitingForTap());

    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "guidelo", FindingStep::BACK));
    EXPECT_FALSE(find("timenode")->isVisible());
    ASSERT_EQ(guide->getWindows().size(), 1u);
    expectLitOver(guide->getWindows()[0], finding->getBackButton());
    EXPECT_EQ(static_cast<engine::ui::Text*>(find("backtxt"))->getString(), LocalizedString("TUT_FINDING_SHOW_BACK"));
    shot("back");

    // The staged match: the made-up opponent's card, the coin flight and the pot, and the local
    // player's own coins only shown.
    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "guidelo", FindingStep::COIN));
    auto* user = qozuser::UserData::shared();
    EXPECT_EQ(user->opponent->name, LocalizedString(FindingHelperLayer::STAGED_NAME_KEY));
    EXPECT_EQ(finding->getOpponentInfo().name->getString(), LocalizedString(FindingHelperLayer::STAGED_NAME_KEY));
    EXPECT_EQ(finding->getOpponentInfo().coinValue->getString(), GetParam() == 1 ? "2.015" : "2,015");
    EXPECT_EQ(finding->getOpponentInfo().levelValue->getString(), "7");
    EXPECT_EQ(finding->getMyInfo().coinValue->getString(), FindingScene::formatCoin(coinsAtHome));
    EXPECT_EQ(user->me->coin, coinsAtHome);
    ASSERT_TRUE(driver.waitUntil("the pot counted up", [&] {
        return finding->getPotLabel()->getString() == FindingScene::formatCoin(2 * user->stake);
    })) << driver.failure();
    expectLitOver(guide->getWindows()[0], find("Panel_5"));
    shot("coin");
    advance(6);
    EXPECT_EQ(runningName(), screens::FINDING) << "the staged match opens no duel";

    // The last card waits for one of its buttons: a tap elsewhere leaves it as it is.
    ASSERT_NO_FATAL_FAILURE(tapOnTo(guide, "guidelo", FindingStep::END));
    EXPECT_TRUE(isShown(find("moretutbtn")));
    ASSERT_TRUE(driver.tap("guidelo")) << driver.failure();
    advance(1);
    EXPECT_EQ(guide->getStep(), FindingStep::END);
    EXPECT_TRUE(guide->isWaitingForTap());
    shot("end");

    EXPECT_EQ(countLogged("Data need send"), sent) << "the guide sends nothing";
    EXPECT_TRUE(helpFind());
    ASSERT_TRUE(driver.tap("closebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    EXPECT_FALSE(helpFind());
    EXPECT_EQ(user->me->coin, coinsAtHome);

    // A later start (the store read again from its file) searches for real: no guide, and the
    // server's bot is found.
    engine::UserDefault::shared().reload();
    EXPECT_FALSE(helpFind());
    ASSERT_TRUE(driver.tap("challenge")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
    advance(0.5f);
    EXPECT_EQ(findInScene<FindingHelperLayer>(), nullptr);
    setRealTimeFrames(true);
    ASSERT_TRUE(driver.waitScreen(screens::ONLINE_PLAY, 60)) << driver.failure();
}

TEST_F(FindingHelperLayerTest, TheBackKeyEndsTheGuideEvenWhileAStepAnimates) {
    ASSERT_NO_FATAL_FAILURE(openGuide());
    ASSERT_TRUE(driver.tap("guidelo")) << driver.failure();
    advance(FRAME);
    ASSERT_EQ(guide->getStep(), FindingStep::BACK);
    ASSERT_FALSE(guide->isWaitingForTap());
    ASSERT_TRUE(driver.key(engine::EventKeyboard::KeyCode::KEY_BACK)) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    EXPECT_FALSE(helpFind());
    // The home screen takes taps again and its duel button now searches.
    ASSERT_TRUE(driver.tap("challenge")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
    advance(0.5f);
    EXPECT_EQ(findInScene<FindingHelperLayer>(), nullptr);
}

TEST_F(FindingHelperLayerTest, AReconnectionDuringTheGuideStartsNoSearch) {
    ASSERT_NO_FATAL_FAILURE(openGuide());
    const int sent = countLogged("Data need send");
    auto* rejoin = new msocket::ReconnectionResponse();
    rejoin->success = true;
    rejoin->reconnectKind = msocket::ReconnectionResponse::NO_GAME;
    finding->_receiveMsgResponse(rejoin);
    rejoin->release();
    setRealTimeFrames(true);
    advance(2.5f);
    setRealTimeFrames(false);
    EXPECT_EQ(countLogged("Data need send"), sent);
    EXPECT_EQ(runningName(), screens::FINDING);
    EXPECT_EQ(finding->getTitleText()->getString(), LocalizedString("FINDING_TITLE_WHEN_FINDING"));
    EXPECT_EQ(guide->getStep(), FindingStep::TIME);
}

TEST_F(FindingHelperLayerTest, TheGuideDialogsReplayShowsTheGuideAgainAndIsClearedByItsEnd) {
    ASSERT_NO_FATAL_FAILURE(reachHome());
    HelperLayer::clearFlag(global::PREF_HELP_FIND.key);
    qozuser::UserData::shared()->forceFindingTutorial = true;
    ScreenRouter::shared().go(screens::FINDING, ScreenTransition::SLIDE_FROM_RIGHT, 0.3f);
    ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the matchmaking guide", [this] {
        guide = findInScene<FindingHelperLayer>();
        return guide != nullptr;
    })) << driver.failure();
    ASSERT_NO_FATAL_FAILURE(untilWaiting(guide, FindingStep::TIME));
    ASSERT_TRUE(driver.tap("closebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    EXPECT_FALSE(qozuser::UserData::shared()->forceFindingTutorial);
    EXPECT_FALSE(helpFind());
}

TEST_F(FindingHelperLayerTest, AFastPlayMatchShowsNoGuide) {
    ASSERT_NO_FATAL_FAILURE(reachHome());
    qozuser::UserData::shared()->forceFindingTutorial = true;
    ASSERT_TRUE(helpFind());
    auto* match = new msocket::FindingResponse();
    match->success = true;
    match->gameId = 4242;
    match->stake = 1000;
    match->questionCount = 3;
    match->playerA = {qozuser::UserData::shared()->me->id, "Me", "3", 4, 5000};
    match->playerB = {987654, "Quick Rival", "8", 6, 7000};
    engine::Scene* scene = FindingScene::createScene();
    auto* screen = static_cast<FindingScene*>(scene->getChildByTag(FindingScene::SCREEN_TAG));
    screen->initFastPlayData(match);
    match->release();
    engine::Director::shared().replaceScene(ScreenRouter::wrap(scene, ScreenTransition::CROSS_FADE, 0.2f));
    ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
    advance(1.0f);
    EXPECT_FALSE(screen->isTutorial());
    EXPECT_EQ(findInScene<FindingHelperLayer>(), nullptr);
    EXPECT_FALSE(qozuser::UserData::shared()->forceFindingTutorial);
    EXPECT_EQ(screen->getOpponentInfo().name->getString(), "Quick Rival");
}

INSTANTIATE_TEST_SUITE_P(Languages, FindingGuideInBothLanguages, ::testing::Values(1, 2), languageSuffix);

}  // namespace
}  // namespace duelguide
