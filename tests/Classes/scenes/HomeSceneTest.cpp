// The home screen against the real server: the player's data from the login, the buttons'
// conditions and where they lead (by router name), the practice fee and the rewards granted by
// the server after the game comes back, the back key, and both languages fitting the screen.
#include "ScreenTestFixture.h"

#include <thread>

#include "DesktopHost.h"
#include "GlobalNames.h"
#include "engine/platform/Application.h"
#include "base/widget/BusyDialog.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/TextFormat.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/NotificationCenter.h"
#include "engine/image/Texture2D.h"
#include "engine/text/Label.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/HomeScene.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

using namespace screentest;
using engine::automation::screen::find;
using engine::automation::screen::isShown;
using qozuser::PlayerData;
using qozuser::UserData;

namespace {

HomeScene* homeLayer() {
    return runningScreen<HomeScene>();
}

class HomeTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The tutorial layer belongs to another screen's work; it stays out of these taps.
        engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_USER.key, false);
        recordOtherScreens();
    }

    // Screens and dialogs other parts of the game bring: recorded, never built. Again after each
    // start, which installs the game's own screens.
    void recordOtherScreens() {
        for (const char* name : {screens::FINDING, screens::RANKING, screens::INVITE, screens::CHARGING,
                                 screens::PRACTICE, screens::MISSION})
            ScreenRouter::shared().registerScreen(name, [this, name](engine::Ref*) -> engine::Scene* {
                opened.push_back(name);
                return nullptr;
            });
        for (const char* name : {dialogs::PRACTICE_FEE, dialogs::MISSION, dialogs::PROFILE, dialogs::SETTING,
                                 dialogs::GUIDE, dialogs::DEV_INFO, dialogs::WEBVIEW})
            ScreenRouter::shared().registerDialog(name, [this, name](const DialogArguments& arguments) -> BaseDialog* {
                opened.push_back(name);
                last = arguments;
                return nullptr;
            });
    }

    // A second start of a device player: logs in by itself and lands on the home screen.
    void goHome(int languageId = 2) {
        installLanguage(languageId);
        storeAccount(languageId, PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        recordOtherScreens();
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        // The login's replies that follow it (mission offer, balance) settle.
        advance(0.5f);
    }

    // The application goes to the background and comes back: the connection closes and
    // reopens, and the server answers the reconnection request.
    void leaveAndComeBack() {
        engine::EventDispatcher* events = engine::Director::shared().getEventDispatcher();
        events->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_BACKGROUND));
        advance(0.5f);
        events->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_FOREGROUND));
    }

    bool infoDialogSays(const std::string& part) {
        auto* text = dynamic_cast<engine::ui::Text*>(find("contenttxt"));
        return text != nullptr && isShown(text) && text->getString().find(part) != std::string::npos;
    }

    std::vector<std::string> opened;
    DialogArguments last;
};

TEST_F(HomeTest, ShowsThePlayerTheServerLoggedIn) {
    goHome();
    UserData* user = UserData::shared();
    ASSERT_TRUE(user->loggedIn);
    EXPECT_EQ(user->gameId, -1);
    EXPECT_EQ(textOf("Text_3"), textformat::coins(user->me->coin));
    EXPECT_EQ(textOf("Text_11"), textformat::level(user->level));
    if (!user->me->name.empty()) {
        EXPECT_EQ(textOf("Text_4"), user->me->name);
    }
    EXPECT_EQ(textOf("Text_1"), "Duel");
    // A device account is offered more games, whatever the reward offers say.
    EXPECT_EQ(textOf("share/Text_7"), "More games");
    EXPECT_FALSE(isShown(find("share/Text_10")));
    EXPECT_FALSE(isShown(find("Sprite_16")));
    EXPECT_EQ(textOf("video/Text_9"), "+" + textformat::coins(user->rewardVideoCoin));
    // The mission offer the login brought.
    const MissionInfo& mission = *user->mission;
    EXPECT_EQ(textOf("Text_12"), (mission.target < 10 ? "0" : "") + std::to_string(mission.target));
    EXPECT_EQ(textOf("coin_txt"), "Reward: " + textformat::coins(mission.rewardCoin));
    EXPECT_EQ(textOf("timer_txt"), textformat::missionTime(mission.timeLimit));
    EXPECT_FALSE(isShown(find("highscoretxt")));
    EXPECT_TRUE(logged("Analytics: screen Home"));
    // The coin and experience icons play their frames from time to time.
    EXPECT_GE(find("Sprite_1")->getNumberOfRunningActions(), 1u);
    EXPECT_GE(find("exp_2")->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(logged("Advertising: banner shown"));
}

// The home tutorial comes over the screen while the help preference is on (its default).
TEST_F(HomeTest, TheTutorialLayerComesWhileTheHelpIsOn) {
    int layers = 0;
    ScreenRouter::shared().registerLayer(layers::HOME_TUTORIAL, [&layers](engine::Node*) {
        ++layers;
        engine::Node* layer = engine::Node::create();
        layer->setName("hometutorial");
        return layer;
    });
    engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_USER.key, true);
    goHome();
    EXPECT_EQ(layers, 1);
    EXPECT_NE(find("hometutorial"), nullptr);
    engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_USER.key, false);
    reopenHome();
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(find("hometutorial"), nullptr);
}

// Every caption and amount stays inside its button in both languages.
TEST_F(HomeTest, BothLanguagesFitTheirButtons) {
    for (int language : {2, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        if (language == 2) {
            goHome(2);
        } else {
            // The same player after choosing Vietnamese, with a best practice score.
            switchLanguage(1);
            engine::UserDefault::shared().setIntegerForKey(global::PREF_HIGHSCORE.key, 1234);
            reopenHome();
            EXPECT_EQ(textOf("Text_1"), "Thách đấu");
        }
        for (const char* path : {"challenge/Text_1", "practice/Text_2", "ranking/Text_5", "invite/Text_6",
                                 "share/Text_7", "video/Text_8", "account/coin_txt", "account/timer_txt"}) {
            auto* text = dynamic_cast<engine::ui::Text*>(find(path));
            ASSERT_NE(text, nullptr) << path;
            const engine::Size drawn = renderedSize(text);
            const engine::Size area = text->getTextAreaSize();
            const float button = text->getParent()->getContentSize().width;
            const float x = text->getPositionX();
            EXPECT_GT(drawn.width, 0) << path;
            // Inside the button (a text with an area wraps inside it), and within its area.
            const float width = area.width > 0 ? area.width : drawn.width;
            EXPECT_GE(x - width / 2, 0) << path << " " << text->getString();
            EXPECT_LE(x + width / 2, button) << path << " " << text->getString();
            if (area.width > 0) {
                // The outline may stand out of the area by its width on each side.
                const float outline = 2.f * text->getOutlineSize();
                EXPECT_LE(drawn.width, area.width + outline) << path << " " << text->getString();
                EXPECT_LE(drawn.height, area.height + outline) << path << " " << text->getString();
            }
        }
        screenshot(language == 1 ? "home-vi" : "home-en");
    }
    EXPECT_TRUE(isShown(find("highscoretxt")));
    EXPECT_EQ(textOf("highscoretxt"), "1234");
}

// Each button by the player's coins and offers: a warning bubble, or the screen or dialog it
// opens, asked for by name.
TEST_F(HomeTest, ButtonsFollowTheCoinsAndTheOffers) {
    goHome();
    UserData* user = UserData::shared();
    ASSERT_GT(user->practiceFee, 0);
    struct Case {
        const char* button;
        std::function<void()> arrange;
        const char* warning;  // the expected bubble text, or null
        const char* opens;    // the expected screen or dialog name, or null
    } cases[] = {
        {"challenge", [user] { user->me->coin = 999; }, "Not enough coins!", nullptr},
        {"challenge", [user] { user->me->coin = 1000; }, nullptr, screens::FINDING},
        {"practice", [user] { user->me->coin = user->practiceFee; }, "Not enough coins!", nullptr},
        {"practice", [user] { user->me->coin = user->practiceFee + 1; }, nullptr, dialogs::PRACTICE_FEE},
        {"account", [user] { user->mission->available = false; }, "The next mission is not ready yet.", nullptr},
        {"account",
         [user] {
             user->mission->available = true;
             user->me->coin = user->mission->feeCoin;
         },
         nullptr, dialogs::MISSION},
        {"account", [user] { user->me->coin = user->mission->feeCoin - 1; }, "Not enough coins!", nullptr},
        {"invite", [] {}, "Log in with Facebook first.", nullptr},
        {"video", [user] { user->rewardVideoOffered = 0; }, "No more videos today.", nullptr},
        {"ranking", [] {}, nullptr, screens::RANKING},
        {"share", [] {}, nullptr, dialogs::WEBVIEW},
        {"Button_2", [] {}, nullptr, screens::CHARGING},
        {"Button_1", [] {}, nullptr, dialogs::PROFILE},
        {"btn_setting", [] {}, nullptr, dialogs::SETTING},
        {"btn_help", [] {}, nullptr, dialogs::GUIDE},
        {"btn_info", [] {}, nullptr, dialogs::DEV_INFO},
        {"btn_mail", [] {}, nullptr, dialogs::WEBVIEW},
    };
    bool shot = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        opened.clear();
        c.arrange();
        ASSERT_TRUE(driver.tap(c.button)) << driver.failure();
        if (c.warning != nullptr) {
            ASSERT_TRUE(driver.waitShown("warnlo")) << driver.failure();
            EXPECT_EQ(textOf("warntxt"), c.warning);
            // Beside the button and inside the screen.
            engine::Node* bubble = find("warnlo");
            const engine::Rect box = bubble->getBoundingBox();
            EXPECT_GE(box.getMinX(), 0);
            EXPECT_LE(box.getMaxX(), bubble->getParent()->getContentSize().width);
            EXPECT_TRUE(opened.empty());
            advance(0.6f);
            if (!shot)
                screenshot("home-warning");
            shot = true;
            // The bubble rises, stays long enough to read, fades and goes.
            advance(1.5f);  // past its rise, inside the time to read it
            EXPECT_TRUE(isShown(find("warnlo"))) << "still up to be read";
            EXPECT_TRUE(driver.waitGone("warnlo", 6)) << driver.failure();
        } else {
            EXPECT_EQ(opened, std::vector<std::string>{c.opens});
            EXPECT_FALSE(isShown(find("warnlo")));
        }
        EXPECT_EQ(engine::automation::screen::currentName(), screens::HOME);
    }
    // The web pages are the content service's, and the mail button's is the news.
    EXPECT_EQ(last.text, HomeScene::news_link);
    EXPECT_NE(HomeScene::news_link.find("/tesvo/html/news.php"), std::string::npos);
}

// A screen nobody has registered yet leaves the player on the home screen, with a log line.
TEST_F(HomeTest, AScreenStillToComeOnlyLogs) {
    goHome();
    ScreenRouter::shared().unregisterScreen(screens::RANKING);
    ASSERT_TRUE(driver.tap("ranking")) << driver.failure();
    advance(0.5f);
    EXPECT_TRUE(logged("ScreenRouter: no screen Ranking yet"));
    EXPECT_EQ(engine::automation::screen::currentName(), screens::HOME);
}

// The fee dialog's go button pays the fee on the server; the server's grant opens practice.
TEST_F(HomeTest, PracticeOpensOnceTheServerTookTheFee) {
    goHome();
    UserData* user = UserData::shared();
    ASSERT_GT(user->me->coin, user->practiceFee);
    const int before = user->me->coin;
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    ASSERT_EQ(opened, std::vector<std::string>{dialogs::PRACTICE_FEE});
    EXPECT_EQ(last.number, user->practiceFee);
    opened.clear();
    last.onConfirm();
    ASSERT_TRUE(driver.waitUntil(
        "practice opened", [this] { return !opened.empty(); }, 60))
        << driver.failure();
    EXPECT_EQ(opened, std::vector<std::string>{screens::PRACTICE});
    EXPECT_TRUE(driver.waitUntil(
        "the fee in the balance", [&] { return user->me->coin == before - user->practiceFee; }, 60))
        << driver.failure() << " coins " << user->me->coin;
}

// A fee the server refuses (its balance is below the fee, whatever this device believes): the
// refusal is said, and the next reward the server grants shows as a reward, not as practice.
class HomeRefusedFeeTest : public HomeTest {
public:
    static void SetUpTestSuite() { startSuite({"--practice-fee", "1000000"}); }
};

TEST_F(HomeRefusedFeeTest, ARefusedFeeLeavesNothingPendingForTheNextGrant) {
    screenhooks::current().showInterstitial = [] {};
    goHome();
    UserData* user = UserData::shared();
    ASSERT_EQ(user->practiceFee, 1000000);
    user->me->coin = 2000000;
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    ASSERT_EQ(opened, std::vector<std::string>{dialogs::PRACTICE_FEE});
    opened.clear();
    last.onConfirm();
    ASSERT_TRUE(driver.waitShown("contenttxt", 60)) << driver.failure();
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    advance(1);

    ASSERT_TRUE(driver.tap("video")) << driver.failure();
    std::thread([] { engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_LOADED); }).join();
    ASSERT_TRUE(driver.waitGone("videoiconsp", 2)) << driver.failure();
    std::thread([] { engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_CLOSED); }).join();
    leaveAndComeBack();
    ASSERT_TRUE(driver.waitUntil(
        "the video message", [this] { return infoDialogSays("Thanks for watching"); }, 60))
        << driver.failure();
    EXPECT_TRUE(opened.empty()) << opened.front();
}

// The video reward: the loading overlay while the advertisement loads, and the claim only after
// the advertisement closed and the game came back; the server's grant becomes a message.
TEST_F(HomeTest, WatchedVideoIsClaimedAfterComingBack) {
    int interstitials = 0;
    screenhooks::current().showInterstitial = [&interstitials] { ++interstitials; };
    goHome();
    UserData* user = UserData::shared();
    ASSERT_GE(user->rewardVideoOffered, 1);
    const int offered = user->rewardVideoOffered;
    const int coins = user->me->coin;
    ASSERT_TRUE(driver.tap("video")) << driver.failure();
    EXPECT_EQ(interstitials, 1);
    ASSERT_TRUE(driver.waitShown("videoiconsp")) << driver.failure();
    EXPECT_EQ(textOf("loadingtxt"), "Loading the video...");
    screenshot("home-video-loading");
    // The host reports from its own thread.
    std::thread([] { engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_LOADED); }).join();
    ASSERT_TRUE(driver.waitGone("videoiconsp", 2)) << driver.failure();
    // Coming back without having watched claims nothing.
    leaveAndComeBack();
    advance(2);
    EXPECT_FALSE(infoDialogSays("Thanks for watching"));
    std::thread([] { engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_CLOSED); }).join();
    leaveAndComeBack();
    ASSERT_TRUE(driver.waitUntil(
        "the video message", [this] { return infoDialogSays("Thanks for watching"); }, 60))
        << driver.failure();
    EXPECT_TRUE(infoDialogSays(textformat::coins(user->rewardVideoCoin)));
    EXPECT_EQ(user->rewardVideoOffered, offered - 1);
    EXPECT_EQ(HomeScene::REWARD_VIDEO, homeLayer()->pendingReward());
    // The balance the server reports after the grant reaches the top bar.
    const std::string balance = textformat::coins(coins + user->rewardVideoCoin);
    EXPECT_TRUE(driver.waitUntil(
        "the new balance", [&] { return textOf("Text_3") == balance; }, 60))
        << driver.failure() << " " << textOf("Text_3");
    advance(1);
    screenshot("home-video-reward");
}

// The like reward: the fan page opens, and the claim goes to the server only once the game has
// come back from the social-network application.
TEST_F(HomeTest, LikeIsClaimedOnlyAfterTheGameCameBack) {
    std::vector<std::string> addresses;
    screenhooks::current().openUrl = [&addresses](const std::string& url) {
        addresses.push_back(url);
        return true;
    };
    goHome();
    UserData* user = UserData::shared();
    // A social-network player with a like on offer (the login reply of such a player).
    user->me->loginType = PlayerData::LOGIN_SOCIAL;
    user->rewardLikeOffered = 1;
    user->rewardLikeCoin = 300;
    user->rewardShareOffered = 1;
    reopenHome();
    EXPECT_EQ(textOf("share/Text_7"), "Like");
    EXPECT_EQ(textOf("share/Text_10"), "+300");
    EXPECT_TRUE(isShown(find("Sprite_16")));
    const int coins = user->me->coin;
    ASSERT_TRUE(driver.tap("share")) << driver.failure();
    EXPECT_EQ(addresses, std::vector<std::string>{HomeScene::fanPageLink()});
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0), 1);
    advance(1);
    EXPECT_EQ(user->me->coin, coins);  // nothing claimed while away
    leaveAndComeBack();
    ASSERT_TRUE(driver.waitUntil(
        "the like message", [this] { return infoDialogSays("Thanks for liking us!"); }, 60))
        << driver.failure();
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0), 2);
    EXPECT_EQ(user->rewardLikeOffered, 0);
    EXPECT_EQ(textOf("share/Text_7"), "Share");
}

// The share reward: a failed share only takes the busy dialog away; a share that went through is
// claimed once the game comes back, and the last offer turns the button into more games.
TEST_F(HomeTest, ShareIsClaimedAfterComingBackAndAFailedShareChangesNothing) {
    bool shareWorks = false;
    int shares = 0;
    screenhooks::current().share = [&](std::function<void(bool)> done) {
        ++shares;
        done(shareWorks);
    };
    goHome();
    UserData* user = UserData::shared();
    user->me->loginType = PlayerData::LOGIN_SOCIAL;
    user->rewardLikeOffered = 0;
    user->rewardShareOffered = 1;
    reopenHome();
    EXPECT_EQ(textOf("share/Text_7"), "Share");
    EXPECT_EQ(textOf("share/Text_10"), "+" + textformat::coins(user->rewardShareCoin));

    ASSERT_TRUE(driver.tap("share")) << driver.failure();
    EXPECT_EQ(shares, 1);
    // Failed: the busy dialog goes, the screen takes taps again, nothing waits for a claim.
    ASSERT_TRUE(driver.tap("ranking", 10)) << driver.failure();
    EXPECT_EQ(homeLayer()->pendingReward(), HomeScene::REWARD_NONE);
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0), 0);

    shareWorks = true;
    ASSERT_TRUE(driver.tap("share")) << driver.failure();
    EXPECT_EQ(homeLayer()->pendingReward(), HomeScene::REWARD_SHARE);
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0), 1);
    leaveAndComeBack();
    ASSERT_TRUE(driver.waitUntil(
        "the share message", [this] { return infoDialogSays("Thanks for sharing!"); }, 60))
        << driver.failure();
    EXPECT_EQ(user->rewardShareOffered, 0);
    EXPECT_EQ(textOf("share/Text_7"), "More games");
    EXPECT_FALSE(isShown(find("share/Text_10")));
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0), 0);

    // One share is paid once: the next time the game comes back claims nothing more.
    ASSERT_TRUE(driver.tap("confirmbtn", 5)) << driver.failure();
    const int claims = countLogged("Data need send: {\"v\":\"200001");
    const int replies = countLogged("Msg with Id: 3");
    leaveAndComeBack();
    ASSERT_TRUE(driver.waitUntil(
        "the reconnection reply", [&] { return countLogged("Msg with Id: 3") > replies; }, 60))
        << driver.failure();
    advance(1);
    EXPECT_EQ(countLogged("Data need send: {\"v\":\"200001"), claims);
    EXPECT_FALSE(infoDialogSays("Thanks for sharing!"));
}

// The application's trips to the background as the game makes them: the lifecycle events the
// connection and the screens follow.
class LifecycleApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { dispatch(global::APP_BACKGROUND); }
    void applicationWillEnterForeground() override { dispatch(global::APP_FOREGROUND); }

private:
    static void dispatch(const char* status) {
        engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_APP_STATUS,
                                                                             const_cast<char*>(status));
    }
};

// On the desktop the share never leaves the game: the host comes back to the game by itself
// after it, so the "Processing..." overlay goes and the reward is claimed without the window
// being minimized and restored.
TEST_F(HomeTest, ADesktopShareEndsItsWaitByItself) {
    LifecycleApplication application;
    screenhooks::current().share = [](std::function<void(bool)> done) { done(true); };
    desktophost::DesktopHost::comeBackAfterShares();
    goHome();
    UserData* user = UserData::shared();
    user->me->loginType = PlayerData::LOGIN_SOCIAL;
    user->rewardLikeOffered = 0;
    user->rewardShareOffered = 1;
    reopenHome();
    ASSERT_TRUE(driver.tap("share")) << driver.failure();
    ASSERT_TRUE(driver.waitUntil(
        "the share message", [this] { return infoDialogSays("Thanks for sharing!"); }, 60))
        << driver.failure();
    EXPECT_FALSE(BusyDialog::shared()->isShown()) << "no overlay left over the screen";
    ASSERT_TRUE(driver.tap("confirmbtn", 5)) << driver.failure();
    ASSERT_TRUE(driver.tap("ranking", 5)) << "the screen takes taps again: " << driver.failure();
}

// A like sent in an earlier run (the flag is kept) that this screen does not wait for claims
// nothing when the game comes back; the screen stays free to use.
TEST_F(HomeTest, ALikeFlagLeftByAnEarlierRunClaimsNothing) {
    engine::UserDefault::shared().setIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 1);
    goHome();
    const int coins = UserData::shared()->me->coin;
    const int replies = countLogged("Msg with Id: 3");
    leaveAndComeBack();
    ASSERT_TRUE(driver.waitUntil(
        "the reconnection reply", [&] { return countLogged("Msg with Id: 3") > replies; }, 60))
        << driver.failure();
    advance(1);
    ASSERT_TRUE(driver.tap("ranking", 5)) << driver.failure();
    EXPECT_EQ(opened, std::vector<std::string>{screens::RANKING});
    EXPECT_EQ(UserData::shared()->me->coin, coins);
}

// The device's network goes away while the home screen shows: the no-signal overlay blocks the
// screen; when it comes back the connection reopens, the server resumes the session and the
// buttons work again with the same player.
TEST_F(HomeTest, NetworkLossAndReturn) {
    goHome();
    const int player = UserData::shared()->me->id;
    engine::EventDispatcher* events = engine::Director::shared().getEventDispatcher();
    events->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(global::NETWORK_DISCONNECT));
    ASSERT_TRUE(driver.waitUntil(
        "the no-signal overlay", [] { return engine::Director::shared().getNotificationNode() != nullptr; }, 10))
        << driver.failure();
    EXPECT_FALSE(driver.tap("ranking", 1));
    EXPECT_TRUE(opened.empty());
    const int replies = countLogged("Msg with Id: 3");
    events->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(global::NETWORK_CONNECT));
    ASSERT_TRUE(driver.waitUntil(
        "the reconnection reply", [&] { return countLogged("Msg with Id: 3") > replies; }, 60))
        << driver.failure();
    ASSERT_TRUE(driver.tap("ranking", 60)) << driver.failure();
    EXPECT_EQ(opened, std::vector<std::string>{screens::RANKING});
    EXPECT_EQ(engine::automation::screen::currentName(), screens::HOME);
    EXPECT_EQ(UserData::shared()->me->id, player);
    EXPECT_TRUE(UserData::shared()->loggedIn);
}

// The server vanishes while the home screen shows: the next request finds no server, and after
// the connection's retries the player is taken back to the login screen.
TEST_F(HomeTest, ServerThatVanishesLeadsBackToTheLogin) {
    goHome();
    server().kill();
    advance(1);
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    ASSERT_EQ(opened, std::vector<std::string>{dialogs::PRACTICE_FEE});
    last.onConfirm();
    const bool backAtLogin = driver.waitScreen(screens::SPLASH, 600);
    const std::string failure = driver.failure();
    // The other tests of this process need a server again.
    ASSERT_TRUE(server().start(scratch() / "server-again")) << server().error();
    EXPECT_TRUE(backAtLogin) << failure;
    EXPECT_TRUE(driver.waitShown("Button_2", 60)) << driver.failure();
}

struct BackCase {
    const char* name;
    float gap;  // seconds between the two presses
    bool ends;
};

void PrintTo(const BackCase& c, std::ostream* out) {
    *out << c.name;
}

class HomeBackKeyTest : public HomeTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(HomeBackKeyTest, SecondPressWithinTheWindowEnds) {
    int ends = 0;
    screenhooks::current().endApplication = [&ends] { ++ends; };
    goHome();
    ASSERT_TRUE(driver.key(engine::EventKeyboard::KeyCode::KEY_BACK));
    EXPECT_EQ(ends, 0);
    advance(GetParam().gap);
    ASSERT_TRUE(driver.key(engine::EventKeyboard::KeyCode::KEY_BACK));
    EXPECT_EQ(ends, GetParam().ends ? 1 : 0);
    HomeScene* home = homeLayer();
    ASSERT_NE(home, nullptr);
    // A late second press only arms the exit again.
    if (!GetParam().ends) {
        EXPECT_TRUE(home->isExitArmed());
    }
    EXPECT_EQ(engine::automation::screen::currentName(), screens::HOME);
}

INSTANTIATE_TEST_SUITE_P(Gaps, HomeBackKeyTest,
                         ::testing::Values(BackCase{"Quick", 0.1f, true}, BackCase{"Late", 0.5f, false}),
                         [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

}  // namespace
