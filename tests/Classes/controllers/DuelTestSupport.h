// A duel screen on the hand-advanced clock: the content's layouts and sprite sheets on the
// search paths, the local player and the current game in the player data, the requests the
// controller hands to the socket controller recorded as readable texts ('|' for 0x04, ',' for
// 0x01), and the screens the duel leads to recorded by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "GlobalNames.h"
#include "controllers/ChanllengeController.h"
#include "controllers/OnlineController.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "msocket/IRequest.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/GameScreens.h"
#include "scenes/ScreenRouter.h"

namespace dueltest {

inline constexpr long ME = 1001;
inline constexpr long OPPONENT = 2002;
inline constexpr int GAME = 77;

inline std::string readable(std::string text) {
    for (char& c : text) {
        if (c == '\x04')
            c = '|';
        if (c == '\x01')
            c = ',';
    }
    return text;
}

// A fresh 480 × 800 screen on the headless backend: the director and the input reset, the log
// into `lines`, a scratch writable folder named after `tag`, and the content's layouts and
// pictures on the search paths. Returns the writable folder.
inline std::filesystem::path startHeadlessScreen(std::vector<std::string>& lines, const std::string& tag) {
    engine::setLogToStderr(false);
    engine::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    engine::Director::shared().reset();
    engine::InputDispatcher::shared().reset();
    engine::Director::shared().setFrameSize(engine::Size(480, 800));
    engine::Director::shared().setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    const std::filesystem::path repo = std::filesystem::path(__FILE__).parent_path() / "../../..";
    const std::filesystem::path writable =
        std::filesystem::temp_directory_path() / ("qv-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(writable);
    auto& files = engine::FileUtils::shared();
    files.setWritablePath(writable.string() + "/");
    files.setSearchPaths({(repo / "content/client/view").string() + "/", (repo / "content/client/res").string() + "/"});
    return writable;
}

// The same screen for the offline play screen: also the texts of every language on the search
// paths, the practice guide marked as seen and the home sprite sheet loaded.
inline std::filesystem::path startOfflineHeadlessScreen(std::vector<std::string>& lines, const std::string& tag) {
    const std::filesystem::path writable = startHeadlessScreen(lines, tag);
    const std::filesystem::path repo = std::filesystem::path(__FILE__).parent_path() / "../../..";
    auto paths = engine::FileUtils::shared().getSearchPaths();
    paths.push_back((repo / "content/client/language").string() + "/");
    engine::FileUtils::shared().setSearchPaths(paths);
    engine::UserDefault::shared().reload();
    engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_OFFLINE.key, false);
    engine::SpriteFrameCache::shared().addSpriteFramesWithFile("home.plist");
    return writable;
}

class DuelTest : public ::testing::Test {
protected:
    void SetUp() override {
        writable = startHeadlessScreen(logLines, "duel");
        for (const char* sheet : {"home.plist", "chat.plist", "profile.plist", "finding.plist", "coin_anim.plist"}) {
            engine::SpriteFrameCache::shared().addSpriteFramesWithFile(sheet);
        }
        auto* user = qozuser::UserData::shared();
        user->me->id = ME;
        user->me->name = "Me";
        user->me->avatar = "3";
        user->me->loginType = qozuser::PlayerData::LOGIN_DEVICE;
        user->opponent->avatar = "8";
        user->opponent->loginType = qozuser::PlayerData::LOGIN_DEVICE;
        user->opponent->id = OPPONENT;
        user->opponent->name = "Rival";
        user->reconnectGameId = GAME;
        user->matchMaxPoints = 50;
        GameScreens::installDuel();
        ScreenRouter::shared().registerScreen(screens::HOME, [this](engine::Ref*) { return screen("home"); });
        ScreenRouter::shared().registerScreen(screens::ONLINE_RESULT,
                                              [this](engine::Ref*) { return screen("result"); });
        OnlineController::setRequestSender([this](msocket::IRequest* request) {
            requests.push_back(readable(request->pack()));
            delete request;
        });
    }

    void TearDown() override {
        engine::InputDispatcher::shared().reset();
        engine::Director::shared().reset();
        ScreenRouter::shared().unregisterScreen(screens::HOME);
        ScreenRouter::shared().unregisterScreen(screens::ONLINE_RESULT);
        OnlineController::setRequestSender({});
        engine::setLogSink({});
        std::filesystem::remove_all(writable);
    }

    // The texts of a language from the content tree (the screens' captions and messages).
    static void useTexts(int languageId) {
        const std::filesystem::path repo = std::filesystem::path(__FILE__).parent_path() / "../../..";
        auto paths = engine::FileUtils::shared().getSearchPaths();
        paths.push_back((repo / "content/client/language").string() + "/");
        engine::FileUtils::shared().setSearchPaths(paths);
        qozuser::UserData::shared()->langId = languageId;
        PurgeLocalizedStringCache();
    }

    // Shows the controller's screen, as the matchmaking screen does.
    OnlinePlayScene* show(OnlineController* controller) {
        engine::Scene* scene = OnlinePlayScene::createScene(controller);
        play = static_cast<OnlinePlayScene*>(scene->getChildren().front());
        engine::Director::shared().runWithScene(scene);
        return play;
    }

    // One frame of 0.1 s: the posted work, the controller's tick, the actions.
    static void tick(int count = 1) {
        for (int i = 0; i < count; ++i)
            engine::Director::shared().mainLoop(0.1f);
    }

    // Ticks until the condition holds; the number of ticks it took, or -1 after `limit` ticks.
    static int ticksUntil(const std::function<bool()>& condition, int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            tick();
            if (condition())
                return i;
        }
        return -1;
    }

    bool logged(const std::string& line) const {
        for (const auto& l : logLines)
            if (l == line)
                return true;
        return false;
    }

    std::vector<std::string> requests;
    std::vector<std::string> screensShown;
    std::vector<std::string> logLines;
    OnlinePlayScene* play = nullptr;
    std::filesystem::path writable;

private:
    engine::Scene* screen(const std::string& name) {
        screensShown.push_back(name);
        return engine::Scene::create();
    }
};

}  // namespace dueltest
