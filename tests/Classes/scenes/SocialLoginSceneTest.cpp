// Signing in with the social network, against the real quorvanta-sandbox and the real server
// (which confirms the token with the sandbox): the splash screen's social button to the home
// screen with the name and pictures, a second start from the stored identity without a new
// sign-in, the logout that removes the cached pictures, and the refusals.
#include <fstream>

#include "ScreenTestFixture.h"

#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "msocket/SocketController.h"
#include "plugins/FacebookHelper.h"
#include "plugins/SocialPlugin.h"
#include "scenes/SplashScene.h"

using namespace screentest;

namespace {

std::string pref(const char* key) {
    return engine::UserDefault::shared().getStringForKey(key, "");
}

}  // namespace

class SocialLoginTest : public ScreenTest {
protected:
    // Signs in through the splash screen's social button and waits for the home screen.
    void signInThroughTheButton() {
        installLanguage(2);
        storeAccount(2, 0);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.tap("Panel_1/Button_1")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    }
};

TEST_F(SocialLoginTest, TheSocialButtonSignsInAndTheServerConfirmsTheAccount) {
    useSocialNetwork("linh@sandbox.test");
    signInThroughTheButton();
    qozuser::PlayerData* me = qozuser::UserData::shared()->me;
    EXPECT_EQ(me->loginType, qozuser::PlayerData::LOGIN_SOCIAL);
    EXPECT_EQ(me->socialId, "10000001");
    EXPECT_EQ(me->name, "Linh Trần");
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("last_login", 0), 2);
    EXPECT_EQ(pref("fb_profile_file"), "10000001.png");
    EXPECT_EQ(pref("fb_cover_file"), "90000001.png");
    qozuser::FacebookHelper* helper = qozuser::FacebookHelper::shared();
    ASSERT_TRUE(driver.waitUntil("the profile photo and the blurred cover", [&] {
        return helper->isLoadedProfile() && helper->isLoadedCover();
    })) << driver.failure();
    EXPECT_TRUE(std::filesystem::exists(writable / "10000001.png"));
    EXPECT_TRUE(std::filesystem::exists(writable / "90000001.png"));
    advance(1.f);
    screenshot("home-social");

    // A second start: the stored identity and the live session sign in without the form.
    const int signIns = countLogged("##FB onAPI: key -> me.basic.info");
    msocket::SocketController::shared()->closeSync();
    helper->reset();
    *qozuser::UserData::shared()->me = qozuser::PlayerData();
    qozuser::UserData::shared()->loggedIn = false;
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_EQ(countLogged("##FB onAPI: key -> me.basic.info"), signIns) << "the second start asked the network again";
    EXPECT_EQ(qozuser::UserData::shared()->me->name, "Linh Trần");
    EXPECT_TRUE(helper->isLoadedProfile());

    // Logout: the session, the stored identity and the cached pictures go; twice changes nothing.
    for (int i = 0; i < 2; ++i) {
        helper->logout();
        EXPECT_FALSE(plugin::SocialPlugin::shared()->isLoggedIn());
        EXPECT_EQ(pref("fb_id"), "");
        EXPECT_EQ(pref("fb_profile_file"), "");
        EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("last_login", 9), 0);
        EXPECT_FALSE(std::filesystem::exists(writable / "10000001.png"));
        EXPECT_FALSE(std::filesystem::exists(writable / "90000001.png"));
        EXPECT_FALSE(std::filesystem::exists(writable / plugin::SocialPlugin::SESSION_FILE));
    }
}

TEST_F(SocialLoginTest, AWrongPasswordLeavesThePlayerOnTheLoginButtons) {
    useSocialNetwork("linh@sandbox.test");
    plugin::SocialPluginSettings settings = plugin::SocialPlugin::shared()->settings();
    settings.formPassword = "not-the-password";
    plugin::SocialPlugin::shared()->configure(settings);
    installLanguage(2);
    storeAccount(2, 0);
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.tap("Panel_1/Button_1")) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the refused sign-in", [&] { return logged("wrong email or password"); }))
        << driver.failure();
    // The buttons come back so the player can try again; nothing was stored.
    ASSERT_TRUE(driver.waitShown("Panel_1/Button_1")) << driver.failure();
    EXPECT_EQ(pref("fb_id"), "");
    EXPECT_FALSE(qozuser::UserData::shared()->loggedIn);
}

// The three ways a sign-in fails, each told as itself, in both languages: a wrong password, a
// sign-in the player did not finish (the browser's page left open past its time), and a social
// network that cannot be reached.
enum class Failure { WRONG_PASSWORD, NOT_FINISHED, UNREACHABLE };

struct FailureCase {
    Failure failure;
    int language;
    const char* key;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.key << " in language " << c.language;
}

class SocialLoginFailureTest : public SocialLoginTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SocialLoginFailureTest, EachFailureIsToldApart) {
    const FailureCase& c = GetParam();
    useSocialNetwork("linh@sandbox.test");
    plugin::SocialPluginSettings settings = plugin::SocialPlugin::shared()->settings();
    switch (c.failure) {
        case Failure::WRONG_PASSWORD:
            settings.formPassword = "not-the-password";
            break;
        case Failure::NOT_FINISHED:
            settings.mode = plugin::SocialPluginSettings::LoginMode::BROWSER;
            settings.openBrowser = [](const std::string&) {};
            settings.browserSeconds = 5.f;
            break;
        case Failure::UNREACHABLE:
            settings.graphUrl = "http://127.0.0.1:1";
            break;
    }
    plugin::SocialPlugin::shared()->configure(settings);
    installLanguage(c.language);
    storeAccount(c.language, 0);
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.tap("Panel_1/Button_1")) << driver.failure();
    const std::string expected = LocalizedString(c.key);
    ASSERT_NE(expected, c.key) << "a text in the language";
    ASSERT_TRUE(driver.waitUntil("the failure told", [&] { return textOf("contenttxt") == expected; }, 30.f))
        << driver.failure() << " " << textOf("contenttxt");
    advance(0.6f);
    screenshot(std::string("social-login-") + c.key + "-" + std::to_string(c.language));
    EXPECT_FALSE(qozuser::UserData::shared()->loggedIn);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeFailuresTwoLanguages, SocialLoginFailureTest,
    ::testing::Values(FailureCase{Failure::WRONG_PASSWORD, 2, "SPLASH_SOCIAL_LOGIN_WRONG_PASSWORD"},
                      FailureCase{Failure::NOT_FINISHED, 2, "SPLASH_SOCIAL_LOGIN_CANCELLED"},
                      FailureCase{Failure::UNREACHABLE, 2, "SPLASH_SOCIAL_LOGIN_NOT_AVAILABLE"},
                      FailureCase{Failure::WRONG_PASSWORD, 1, "SPLASH_SOCIAL_LOGIN_WRONG_PASSWORD"},
                      FailureCase{Failure::NOT_FINISHED, 1, "SPLASH_SOCIAL_LOGIN_CANCELLED"},
                      FailureCase{Failure::UNREACHABLE, 1, "SPLASH_SOCIAL_LOGIN_NOT_AVAILABLE"}));

TEST_F(SocialLoginTest, AnExpiredOrRevokedSessionSignsInAgain) {
    useSocialNetwork("minh@sandbox.test");
    signInThroughTheButton();
    ASSERT_EQ(qozuser::UserData::shared()->me->socialId, "10000002");
    qozuser::FacebookHelper* helper = qozuser::FacebookHelper::shared();
    ASSERT_TRUE(driver.waitUntil("the pictures", [&] { return helper->isLoadedProfile() && helper->isLoadedCover(); }))
        << driver.failure();
    // The session file now holds a token the network never issued.
    {
        std::ofstream session(writable / plugin::SocialPlugin::SESSION_FILE, std::ios::trunc);
        session << "sbx_forged\n" << 4102444800LL << "\n";
    }
    plugin::SocialPlugin::shared()->configure(plugin::SocialPlugin::shared()->settings());
    const int signIns = countLogged("##FB isLogin: 1");
    msocket::SocketController::shared()->closeSync();
    helper->reset();
    *qozuser::UserData::shared()->me = qozuser::PlayerData();
    qozuser::UserData::shared()->loggedIn = false;
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    // The server refuses the forged token: no login, the warning instead of the home screen.
    ASSERT_TRUE(driver.waitShown("reconnectbtn")) << driver.failure();
    EXPECT_FALSE(qozuser::UserData::shared()->loggedIn);
    EXPECT_EQ(countLogged("##FB isLogin: 1"), signIns);
}
