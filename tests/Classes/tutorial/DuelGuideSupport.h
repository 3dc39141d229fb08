// The matchmaking and duel guides' tests: a fresh device account logged in through the real
// server (whose bot answers any search within a second, so a search the guide sent by mistake
// would show), the home screen, and the matchmaking guide switched on as on a first start.
#pragma once

#include "Classes/scenes/ScreenTestFixture.h"
#include "GlobalNames.h"
#include "data/UserData.h"
#include "engine/input/EventKeyboard.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"
#include "tutorial/HelperLayer.h"

namespace duelguide {

using screentest::ScreenTest;

inline constexpr long STARTING_COINS = 5000;

class DuelGuideTest : public ScreenTest {
public:
    static void SetUpTestSuite() {
        startSuite({"--bot-after", "1", "--starting-coins", std::to_string(STARTING_COINS), "--stake", "1000"});
    }

protected:
    void SetUp() override {
        ScreenTest::SetUp();
        qozuser::UserData::shared()->forceFindingTutorial = false;
    }
    void TearDown() override {
        setRealTimeFrames(false);
        qozuser::UserData::shared()->forceFindingTutorial = false;
        ScreenTest::TearDown();
    }

    // English unless a test in both languages sets it.
    int language() const { return languageId; }
    std::string languageName() const { return language() == 1 ? "Vietnamese" : "English"; }

    // Logs in and waits for the home screen with the matchmaking guide on (absent flag).
    void reachHome() {
        installLanguage(language());
        storeAccount(language(), qozuser::PlayerData::LOGIN_DEVICE);
        enableGuides({global::PREF_HELP_FIND.key});
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen(screens::HOME, 60)) << driver.failure();
        coinsAtHome = qozuser::UserData::shared()->me->coin;
    }

    // The first node of the kind anywhere in the running scene.
    template <typename T>
    static T* findInScene() {
        return engine::automation::screen::findOfKind<T>();
    }

    static std::string runningName() {
        engine::Scene* scene = engine::Director::shared().getRunningScene();
        return scene ? scene->getName() : std::string();
    }

    static bool helpFind() {
        return engine::UserDefault::shared().getBoolForKey(global::PREF_HELP_FIND.key,
                                                           global::PREF_HELP_FIND.defaultValue);
    }

    // Frames pass until the guide's `step` waits for a tap.
    void untilWaiting(HelperLayer* guide, int8_t step, float timeout = 10) {
        ASSERT_TRUE(driver.waitUntil(
            "step " + std::to_string(step) + " waiting for a tap",
            [guide, step] { return guide->getStep() == step && guide->isWaitingForTap(); }, timeout))
            << driver.failure() << " (step " << int(guide->getStep()) << ", request " << int(guide->getRequest())
            << ")";
    }

    // A tap on the guide's panel moves on to `next`; a second tap while that step still fades in
    // changes nothing.
    void tapOnTo(HelperLayer* guide, const std::string& panel, int8_t next, float timeout = 10) {
        ASSERT_TRUE(driver.tap(panel)) << driver.failure();
        advance(FRAME);
        ASSERT_EQ(guide->getStep(), next);
        ASSERT_TRUE(driver.tap(panel)) << driver.failure();
        advance(FRAME);
        EXPECT_EQ(guide->getStep(), next) << "a tap during the step's animation does nothing";
        ASSERT_NO_FATAL_FAILURE(untilWaiting(guide, next, timeout));
    }

    long coinsAtHome = 0;
    int languageId = 2;
};

// A suite of `Base` whose steps are photographed in both languages.
template <typename Base>
class InBothLanguages : public Base, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        this->languageId = this->GetParam();
        Base::SetUp();
    }
};

// The languages of a suite whose steps are photographed in both.
inline std::string languageSuffix(const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? "Vietnamese" : "English";
}

}  // namespace duelguide
