// The home screen's first-run guide and the guide dialog over the real home screen, logged in
// to the real server: the guide's steps by taps in both languages (each lighting its button,
// its text fitting its bubble), the skip button and the back key, the preference kept across a
// restart of the store, and the dialog's three replays.
#include "Classes/scenes/ScreenTestFixture.h"

#include "GlobalNames.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/image/Texture2D.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Transition.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/HomeScene.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"
#include "tutorial/GuideDialog.h"
#include "tutorial/HomeHelperLayer.h"

using namespace screentest;
using engine::automation::screen::find;
using engine::automation::screen::isShown;
using engine::automation::screen::isTouchable;
using qozuser::UserData;

namespace {

using Step = HomeHelperLayer::Step;

struct StepCase {
    Step step;
    const char* node;
    const char* text;
    const char* key;
    const char* button;
    const char* shot;
};

const StepCase STEPS[] = {
    {HomeHelperLayer::CHALLENGE, "challengenode", "challengetxt", "TUT_HOME_BUTTON_CHALLENGE", "challenge",
     "1-challenge"},
    {HomeHelperLayer::PRACTICE, "practicenode", "practicetxt", "TUT_HOME_BUTTON_PRATICE", "practice", "2-practice"},
    {HomeHelperLayer::ACCOUNT, "accountnode", "accounttxt", "TUT_HOME_BUTTON_MISSION", "account", "3-mission"},
    {HomeHelperLayer::SHARE, "sharenode", "sharetxt", "TUT_HOME_BUTTON_SHARE", "share", "4-share"},
    {HomeHelperLayer::VIDEO, "videonode", "videotxt", "TUT_HOME_BUTTON_ADS", "video", "5-video"},
    {HomeHelperLayer::RANKING, "rankingnode", "rankingtxt", "TUT_HOME_BUTTON_RANKING", "ranking", "6-ranking"},
    {HomeHelperLayer::INVITE, "invitenode", "invitetxt", "TUT_HOME_BUTTON_INVITE", "invite", "7-invite"},
};

HomeScene* homeLayer() {
    return runningScreen<HomeScene>();
}

HomeHelperLayer* homeGuide() {
    return dynamic_cast<HomeHelperLayer*>(find("HomeHelperLayer"));
}

bool helpUserStored() {
    return engine::UserDefault::shared().getBoolForKey(global::PREF_HELP_USER.key, true);
}

class HomeGuideTest : public ScreenTest {
protected:
    // A device player who has played before logs in by itself and lands on the home screen.
    void goHome(int languageId = 2) {
        installLanguage(languageId);
        storeAccount(languageId, qozuser::PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    }

    // The home guide on screen, once its start step has handed over to the duel button's step
    // (no tap needed); null, with a failure, when there is none.
    HomeHelperLayer* awaitFirstStep() {
        HomeHelperLayer* guide = homeGuide();
        EXPECT_NE(guide, nullptr) << "no home guide";
        if (guide == nullptr)
            return nullptr;
        const bool reached =
            driver.waitUntil("the duel step", [guide] { return guide->getStep() == HomeHelperLayer::CHALLENGE; });
        EXPECT_TRUE(reached) << driver.failure();
        return reached ? guide : nullptr;
    }

    void untilWaiting(HomeHelperLayer* guide) {
        ASSERT_TRUE(driver.waitUntil(
            "the guide waits for a tap", [guide] { return guide->isWaitingForTap(); }, 5))
            << driver.failure();
    }

    void untilGone() {
        ASSERT_TRUE(driver.waitUntil(
            "the guide removed", [] { return homeGuide() == nullptr; }, 5))
            << driver.failure();
    }

    void tapGuide() { ASSERT_TRUE(driver.tap("guidelo")) << driver.failure(); }

    // The window lies over the button and the gold ring around it.
    void expectLit(HomeHelperLayer* guide, const char* button) {
        engine::Node* control = find(button);
        ASSERT_NE(control, nullptr) << button;
        const engine::Vec2 low = control->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 high = control->convertToWorldSpace(
            engine::Vec2(control->getContentSize().width, control->getContentSize().height));
        const engine::Rect area(low.x, low.y, high.x - low.x, high.y - low.y);
        const engine::Vec2 centre(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2);
        ASSERT_EQ(guide->getWindows().size(), 1u);
        engine::Sprite* window = guide->getWindows().front();
        const engine::Vec2 at = guide->convertToWorldSpace(window->getPosition());
        EXPECT_NEAR(at.x, centre.x, 0.5) << button;
        EXPECT_NEAR(at.y, centre.y, 0.5) << button;
        EXPECT_NEAR(window->getScaleX() * window->getContentSize().width, area.size.width, 0.5) << button;
        EXPECT_NEAR(window->getScaleY() * window->getContentSize().height, area.size.height, 0.5) << button;
        engine::Node* ring = find("ringsp");
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->getOpacity(), 255);
        const engine::Vec2 ringAt = ring->getParent()->convertToWorldSpace(ring->getPosition());
        EXPECT_NEAR(ringAt.x, centre.x, 0.5) << button;
        EXPECT_NEAR(ringAt.y, centre.y, 0.5) << button;
        EXPECT_GT(ring->getContentSize().width, area.size.width) << button;
    }

    // The guide dialog's captions inside their buttons, clear of the icons.
    void expectDialogTextsFit() {
        for (const char* path : {"homebtn/hometxt", "practicebtn/practicetxt", "challengebtn/challengetxt"}) {
            auto* text = dynamic_cast<engine::ui::Text*>(find(path));
            ASSERT_NE(text, nullptr) << path;
            const engine::Size drawn = renderedSize(text);
            const float outline = 2.f * text->getOutlineSize();
            EXPECT_GT(drawn.width, 0) << path;
            EXPECT_LE(drawn.width, text->getTextAreaSize().width + outline) << text->getString();
            EXPECT_LE(text->getPositionX() + text->getTextAreaSize().width / 2,
                      text->getParent()->getContentSize().width)
                << path;
            engine::Node* icon = text->getParent()->getChildByName("icon");
            ASSERT_NE(icon, nullptr) << path;
            // The drawn text (centred) starts right of the icon.
            EXPECT_GE(text->getPositionX() - drawn.width / 2, icon->getPositionX() + icon->getContentSize().width / 2)
                << text->getString();
        }
    }

    // The step's text in its bubble: the localized text, drawn within its area.
    void expectTextFits(const StepCase& c) {
        auto* text = dynamic_cast<engine::ui::Text*>(find(std::string(c.node) + "/" + c.text));
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(text->getString(), LocalizedString(c.key));
        const engine::Size drawn = renderedSize(text);
        const engine::Size area = text->getTextAreaSize();
        EXPECT_GT(drawn.width, 0) << c.text;
        EXPECT_LE(drawn.width, area.width) << text->getString();
        EXPECT_LE(drawn.height, area.height) << text->getString();
    }
};

}  // namespace

// A first start: the guide comes over the home screen and goes through every button in order, a
// tap moving on only once a step's text is in; the end stores the preference and leaves the home
// screen playable. In both languages, with a screenshot of each step.
TEST_F(HomeGuideTest, AFirstStartWalksThroughEveryButtonByTaps) {
    for (int language : {2, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        const std::string suffix = language == 1 ? "-vi" : "-en";
        enableGuides({global::PREF_HELP_USER.key});
        if (language == 2) {
            goHome(2);
        } else {
            switchLanguage(1);
            reopenHome();
        }
        // The start step: the dimmer fades in and the duel button's step follows without a tap.
        HomeHelperLayer* guide = awaitFirstStep();
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->getDimmer()->getOpacity(), HelperLayer::DIMMER_START_ALPHA);
        for (const StepCase& c : STEPS) {
            SCOPED_TRACE(c.node);
            ASSERT_EQ(guide->getStep(), c.step);
            // While the text fades in a tap changes nothing.
            tapGuide();
            advance(ScreenTest::FRAME);
            EXPECT_EQ(guide->getStep(), c.step);
            untilWaiting(guide);
            for (const StepCase& other : STEPS)
                EXPECT_EQ(isShown(find(other.node)), other.step == c.step) << other.node;
            EXPECT_EQ(find(c.node)->getOpacity(), 255);
            advance(0.3f);
            expectLit(guide, c.button);
            expectTextFits(c);
            EXPECT_TRUE(isShown(guide->getSkipButton()));
            screenshot("hometut-" + std::string(c.shot) + suffix);
            // The buttons below are covered: a tap on one reaches the guide.
            EXPECT_FALSE(engine::automation::screen::tapCentre(find(c.button)));
            EXPECT_TRUE(helpUserStored());
            tapGuide();
            advance(ScreenTest::FRAME);
        }
        EXPECT_EQ(guide->getStep(), HomeHelperLayer::END);
        EXPECT_FALSE(helpUserStored());
        untilGone();
        EXPECT_TRUE(driver.tap("btn_setting")) << driver.failure();
        EXPECT_TRUE(driver.waitShown("dialogLayer/Button_2")) << driver.failure();
    }
}

// Seen once, the guide stays away, also after the preferences store is read again as at the next
// start; with the preference absent (a fresh device) it shows.
TEST_F(HomeGuideTest, TheGuideShowsOnlyUntilItHasEndedOnce) {
    enableGuides({global::PREF_HELP_USER.key});
    goHome();
    ASSERT_NE(homeGuide(), nullptr);
    reopenHome();
    // Not ended yet: the next home screen shows it again.
    HomeHelperLayer* guide = homeGuide();
    ASSERT_NE(guide, nullptr);
    untilWaiting(guide);
    ASSERT_TRUE(driver.tap("skipbtn")) << driver.failure();
    untilGone();
    engine::UserDefault::shared().reload();
    EXPECT_FALSE(helpUserStored());
    reopenHome();
    advance(0.5f);
    EXPECT_EQ(homeGuide(), nullptr);
    EXPECT_TRUE(isTouchable(find("challenge")));
}

// The skip button acts only while a step waits for a tap, and then ends the guide; the back key
// ends it at any time, and the home screen's own back key (the exit) does not see that press.
TEST_F(HomeGuideTest, SkipAndTheBackKeyLeaveTheGuide) {
    struct Case {
        const char* name;
        bool backKey;
    };
    for (const Case& c : {Case{"skip", false}, Case{"back key", true}}) {
        SCOPED_TRACE(c.name);
        enableGuides({global::PREF_HELP_USER.key});
        if (homeLayer() == nullptr)
            goHome();
        else
            reopenHome();
        HomeHelperLayer* guide = awaitFirstStep();
        ASSERT_NE(guide, nullptr);
        ASSERT_EQ(guide->getRequest(), HelperLayer::BUSY);
        if (c.backKey) {
            int ended = 0;
            screenhooks::current().endApplication = [&ended] { ++ended; };
            engine::InputDispatcher::shared().backKey();
            advance(ScreenTest::FRAME);
            EXPECT_EQ(guide->getStep(), HomeHelperLayer::END);
            untilGone();
            // Two presses now: the home screen's exit, so the guide's press never armed it.
            engine::InputDispatcher::shared().backKey();
            EXPECT_EQ(ended, 0);
            engine::InputDispatcher::shared().backKey();
            EXPECT_EQ(ended, 1);
        } else {
            ASSERT_TRUE(isShown(guide->getSkipButton()));
            engine::automation::screen::tapCentre(guide->getSkipButton());
            advance(ScreenTest::FRAME);
            EXPECT_EQ(guide->getStep(), HomeHelperLayer::CHALLENGE);
            untilWaiting(guide);
            ASSERT_TRUE(driver.tap("skipbtn")) << driver.failure();
            advance(ScreenTest::FRAME);
            EXPECT_EQ(guide->getStep(), HomeHelperLayer::END);
            untilGone();
        }
        EXPECT_FALSE(helpUserStored());
        EXPECT_TRUE(driver.tap("btn_setting")) << driver.failure();
        EXPECT_TRUE(driver.waitShown("dialogLayer/Button_2")) << driver.failure();
        ASSERT_TRUE(driver.tap("dialogLayer/closebtn")) << driver.failure();
    }
}

// The guide dialog in Vietnamese: its longer captions still fit their buttons.
TEST_F(HomeGuideTest, TheGuideDialogFitsInVietnamese) {
    goHome(1);
    ASSERT_TRUE(driver.tap("btn_help")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("dialoglo/homebtn")) << driver.failure();
    advance(0.6f);
    auto* home = dynamic_cast<engine::ui::Text*>(find("homebtn/hometxt"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->getString(), "Màn hình chính");
    expectDialogTextsFit();
    screenshot("guidedialog-vi");
}

// The help button's guide dialog: its texts, and each choice replaying its guide. The home
// choice lays a new home guide over the home screen although the guide was seen; practice and
// duel open their screens with their guide asked for, practice also for a player whose coins do
// not cover the practice fee (the guide's game is free).
TEST_F(HomeGuideTest, TheGuideDialogReplaysEachGuide) {
    goHome();
    ASSERT_EQ(homeGuide(), nullptr);
    UserData* user = UserData::shared();

    ASSERT_TRUE(driver.tap("btn_help")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("dialoglo/homebtn")) << driver.failure();
    advance(0.6f);
    auto textOf = [](const char* path) {
        auto* text = dynamic_cast<engine::ui::Text*>(find(path));
        return text != nullptr ? text->getString() : std::string("<none>");
    };
    EXPECT_EQ(textOf("dialoglo/titletxt"), "How to play");
    EXPECT_EQ(textOf("homebtn/hometxt"), "Home screen");
    EXPECT_EQ(textOf("practicebtn/practicetxt"), "Practice");
    EXPECT_EQ(textOf("challengebtn/challengetxt"), "Duel");
    screenshot("guidedialog-en");
    expectDialogTextsFit();
    // Closing it changes nothing.
    ASSERT_TRUE(driver.tap("dialoglo/closebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitGone("dialoglo")) << driver.failure();
    EXPECT_EQ(homeGuide(), nullptr);

    // Home: the guide again, from its start, and the preference is still false at its end.
    ASSERT_TRUE(driver.tap("btn_help")) << driver.failure();
    ASSERT_TRUE(driver.tap("dialoglo/homebtn")) << driver.failure();
    EXPECT_EQ(find("dialoglo"), nullptr);
    HomeHelperLayer* guide = homeGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->getScene(), homeLayer());
    untilWaiting(guide);
    EXPECT_EQ(guide->getStep(), HomeHelperLayer::CHALLENGE);
    ASSERT_TRUE(driver.tap("skipbtn")) << driver.failure();
    untilGone();
    EXPECT_FALSE(helpUserStored());

    // Practice, with fewer coins than the fee: the practice screen, its guide asked for.
    ASSERT_GT(user->practiceFee, 0);
    user->me->coin = user->practiceFee;
    ASSERT_TRUE(driver.tap("btn_help")) << driver.failure();
    ASSERT_TRUE(driver.tap("dialoglo/practicebtn")) << driver.failure();
    EXPECT_TRUE(user->forceOfflineTutorial);
    EXPECT_FALSE(user->forceFindingTutorial);
    advance(ScreenTest::FRAME);
    EXPECT_NE(dynamic_cast<engine::TransitionFade*>(engine::Director::shared().getRunningScene()), nullptr);
    ASSERT_TRUE(driver.waitScreen(screens::PRACTICE)) << driver.failure();
    user->forceOfflineTutorial = false;

    // Duel: matchmaking slides in with its guide asked for.
    ASSERT_TRUE(ScreenRouter::shared().go(screens::HOME, ScreenTransition::NONE, 0));
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    ASSERT_TRUE(driver.tap("btn_help")) << driver.failure();
    ASSERT_TRUE(driver.tap("dialoglo/challengebtn")) << driver.failure();
    EXPECT_TRUE(user->forceFindingTutorial);
    advance(ScreenTest::FRAME);
    EXPECT_NE(dynamic_cast<engine::TransitionSlideInR*>(engine::Director::shared().getRunningScene()), nullptr);
    ASSERT_TRUE(driver.waitScreen(screens::FINDING)) << driver.failure();
}
