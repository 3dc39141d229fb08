// The start screen against the real server: the first start through the language choice, the
// download and the play-now button to the home screen; a second start that logs in by itself;
// the retry dialogs; the rejoin of an unfinished game.
#include "ScreenTestFixture.h"

#include "data/LanguagePack.h"
#include "data/UserData.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

using namespace screentest;

namespace {

// Stands in for the home screen until its test registers the real one: a scene named "Home".
void registerPlainHome() {
    ScreenRouter::shared().registerScreen(screens::HOME, [](engine::Ref*) {
        engine::Scene* scene = engine::Scene::create();
        scene->setName(screens::HOME);
        return scene;
    });
}

}  // namespace

TEST_F(ScreenTest, FirstStartChoosesALanguageDownloadsItAndLogsInWithTheDevice) {
    registerPlainHome();
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    screenshot("splash-loading");
    ASSERT_TRUE(driver.waitShown("lang_2")) << driver.failure();
    screenshot("splash-language");
    ASSERT_TRUE(driver.tap("lang_2")) << driver.failure();
    ASSERT_TRUE(driver.tap("Button_2")) << driver.failure();
    EXPECT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("lang_id", -1), 2);
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("last_login", 0), 1);
    EXPECT_TRUE(std::filesystem::exists(writable / "2.db"));
    EXPECT_TRUE(qozuser::UserData::shared()->loggedIn);
    EXPECT_GT(qozuser::UserData::shared()->me->id, 0);
}
