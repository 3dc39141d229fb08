// The start screen against the real server: the first start through the language choice, the
// download and the play-now button to the home screen; a second start that logs in by itself;
// the retry dialogs; logins that cannot go through and the warning that recovers from them.
#include "ScreenTestFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "data/ContentConfig.h"
#include "data/LanguagePack.h"
#include "data/UserData.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "msocket/ServerConfig.h"
#include "msocket/SocketController.h"
#include "data/MissionInfo.h"
#include "scenes/HomeScene.h"
#include "scenes/ScreenHooks.h"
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

TEST_F(ScreenTest, SecondStartLogsInByItselfWithoutATap) {
    registerPlainHome();
    installLanguage(2);
    storeAccount(2, qozuser::PlayerData::LOGIN_DEVICE);
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_FALSE(logged("SplashScene: play now"));
    EXPECT_TRUE(qozuser::UserData::shared()->loggedIn);
}

namespace {

// A loopback port where nothing listens (bound for a moment, then freed).
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A peer that takes each connection and closes it at once, as a server dying mid-login would.
class ClosingPeer {
public:
    ClosingPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0)
                    continue;
                ++accepted_;
                char buffer[512];
                pollfd q{client, POLLIN, 0};
                if (::poll(&q, 1, 500) > 0)
                    ::recv(client, buffer, sizeof buffer, 0);  // the login request
                ::close(client);
            }
        });
    }
    ~ClosingPeer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

void useServerAt(int port) {
    msocket::SocketController::shared()->setServerConfig(
        msocket::ServerConfig{"127.0.0.1", static_cast<unsigned short>(port)});
}

}  // namespace

// A second start whose login cannot go through shows the network warning; once the fault is
// gone, its reconnect button logs in and the game goes home. Nothing installed is lost.
TEST_F(ScreenTest, ALoginThatCannotGoThroughWarnsAndTheReconnectButtonRecovers) {
    struct Case {
        const char* name;
        std::function<std::function<void()>(ScreenTest&)> breakIt;  // returns the repair
    };
    std::unique_ptr<ClosingPeer> peer;
    const std::string device = deviceId();
    const Case cases[] = {
        {"refused",
         [](ScreenTest&) {
             useServerAt(closedPort());
             return [] { useServerAt(ScreenTest::server().gamePort()); };
         }},
        {"closed during the login",
         [&peer](ScreenTest&) {
             peer = std::make_unique<ClosingPeer>();
             useServerAt(peer->port());
             return [&peer] {
                 useServerAt(ScreenTest::server().gamePort());
                 EXPECT_GT(peer->accepted(), 0);
                 peer.reset();
             };
         }},
        {"failed login",
         [device](ScreenTest&) {
             // The server refuses a device login without an account name.
             screenhooks::current().uniqueId = [] { return std::string(); };
             return [device] { screenhooks::current().uniqueId = [device] { return device; }; };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registerPlainHome();
        installLanguage(2);
        storeAccount(2, qozuser::PlayerData::LOGIN_DEVICE);
        std::function<void()> repair = c.breakIt(*this);
        startSplash(SplashScene::LOAD_RESOURCE);
        // The connection's own retries (real time) end first; until then the busy overlay
        // covers the warning.
        ASSERT_TRUE(driver.waitUntil(
            "the warning taking touches",
            [] { return engine::automation::screen::isTouchable(engine::automation::screen::find("reconnectbtn")); },
            600))
            << driver.failure();
        EXPECT_EQ(engine::automation::screen::currentName(), "Splash");
        if (std::string(c.name) == "refused")
            screenshot("splash-network-warning");
        repair();
        ASSERT_TRUE(driver.tap("reconnectbtn")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Home", 60)) << driver.failure();
        EXPECT_TRUE(std::filesystem::exists(writable / "2.db"));
        EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("lang_id", -1), 2);
        msocket::SocketController::shared()->closeSync();
    }
}

// A first start whose content cannot be fetched offers to try again and then goes on.
TEST_F(ScreenTest, ContentThatCannotBeFetchedOffersToTryAgain) {
    registerPlainHome();
    ContentConfig::shared().setBaseUrl("http://127.0.0.1:" + std::to_string(closedPort()));
    LanguagePack::updateLinks();
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitShown("confirmbtn", 60)) << driver.failure();
    auto* text = dynamic_cast<engine::ui::Text*>(engine::automation::screen::find("contenttxt"));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getString().find("Could not load the game data"), std::string::npos) << text->getString();
    advance(1);
    screenshot("splash-content-retry");
    ContentConfig::shared().setBaseUrl("http://127.0.0.1:" + std::to_string(server().httpPort()));
    LanguagePack::updateLinks();
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    ASSERT_TRUE(driver.tap("lang_2", 60)) << driver.failure();
    ASSERT_TRUE(driver.tap("Button_2", 60)) << driver.failure();
    EXPECT_TRUE(driver.waitScreen("Home", 60)) << driver.failure();
}

// A start while the player's mission is still running on the server: the login reply names the
// game, the reconnection reply confirms it, and the mission screen is rejoined; with no such
// screen yet, the game goes on from the home screen.
TEST_F(ScreenTest, AnUnfinishedMissionIsRejoinedAtTheNextStart) {
    for (const bool rejoinScreen : {true, false}) {
        SCOPED_TRACE(rejoinScreen ? "rejoin screen" : "no rejoin screen yet");
        registerPlainHome();
        std::function<void()> startMission;
        ScreenRouter::shared().registerDialog(dialogs::MISSION, [&startMission](const DialogArguments& arguments) {
            startMission = arguments.onConfirm;
            return static_cast<BaseDialog*>(nullptr);
        });
        bool missionOpened = false;
        ScreenRouter::shared().registerScreen(screens::MISSION, [&missionOpened](engine::Ref*) {
            missionOpened = true;
            return static_cast<engine::Scene*>(nullptr);
        });
        engine::Ref* rejoined = nullptr;
        if (rejoinScreen) {
            ScreenRouter::shared().registerScreen(screens::MISSION_REJOIN, [&rejoined](engine::Ref* reply) {
                rejoined = reply;
                engine::Scene* scene = engine::Scene::create();
                scene->setName("MissionPlay");
                return scene;
            });
        } else {
            ScreenRouter::shared().unregisterScreen(screens::MISSION_REJOIN);
        }
        // A new device player: first start to the real home screen, then the mission starts.
        screenhooks::current().uniqueId = [id = deviceId() + (rejoinScreen ? "-a" : "-b")] { return id; };
        ScreenRouter::shared().registerScreen(screens::HOME, [](engine::Ref*) { return HomeScene::createScene(); });
        engine::UserDefault::shared().setBoolForKey("help_user", false);
        installLanguage(2);
        storeAccount(2, qozuser::PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
        ASSERT_TRUE(driver.waitUntil(
            "the mission offer", [] { return qozuser::UserData::shared()->mission->available; }, 60))
            << driver.failure();
        ASSERT_TRUE(driver.tap("account")) << driver.failure();
        ASSERT_TRUE(startMission);
        startMission();
        ASSERT_TRUE(driver.waitUntil(
            "the mission game", [&] { return missionOpened; }, 60))
            << driver.failure();
        const int game = qozuser::UserData::shared()->gameId;
        ASSERT_GT(game, 0);

        // The game stops and starts again.
        msocket::SocketController::shared()->closeSync();
        registerPlainHome();
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
        if (rejoinScreen) {
            ASSERT_TRUE(driver.waitScreen("MissionPlay", 60)) << driver.failure();
            EXPECT_NE(rejoined, nullptr);
        } else {
            ASSERT_TRUE(driver.waitScreen("Home", 60)) << driver.failure();
        }
        EXPECT_EQ(qozuser::UserData::shared()->reconnectGameId, game);
        msocket::SocketController::shared()->closeSync();
    }
}
