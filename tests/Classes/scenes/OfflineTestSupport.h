// The ground of the offline screens' tests: a device account logged in on the real server and
// on the home screen, and the steps a player takes on the offline play screen.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ScreenTestFixture.h"
#include "GlobalNames.h"
#include "controllers/IController.h"
#include "data/QuestionData.h"
#include "data/UserData.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/SplashScene.h"

namespace offlinetest {

using Scene = OfflinePlayScene;
namespace fs = std::filesystem;

const char* const ANSWER_PATHS[] = {"Button_1", "Button_1_0", "Button_1_1", "Button_1_2"};

class OfflineScreenTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::UserDefault::shared().setBoolForKey(global::PREF_HELP_OFFLINE.key, false);
        engine::UserDefault::shared().flush();
    }

    // A new device account in `language`, logged in, on the home screen.
    void reachHome(int language) {
        installLanguage(language);
        storeAccount(language, 1);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen("Home", 60)) << driver.failure();
        ASSERT_TRUE(waitForServer([] { return qozuser::UserData::shared()->me->coin > 0; })) << "the login's balance";
    }

    // Frames until `condition` holds, for as long as the server may take on the wall clock
    // (the game's clock runs much faster here than real time).
    bool waitForServer(const std::function<bool()>& condition, int seconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            advance(FRAME);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void startPractice() {
        ASSERT_TRUE(driver.tap("practice")) << driver.failure();
        ASSERT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
        ASSERT_TRUE(driver.tap("acceptbtn")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Practice")) << driver.failure();
    }

    static Scene* play() { return screentest::runningScreen<Scene>(); }

    // Waits until the answers take taps.
    bool waitForQuestion() {
        return driver.waitUntil("a question with its answers", [] {
            Scene* screen = play();
            return screen != nullptr && screen->getGameState() == Scene::COMPLETE_SHOW_QUESTION &&
                   engine::automation::screen::isTouchable(engine::automation::screen::find(ANSWER_PATHS[0]));
        });
    }

    // The answer button showing the question's right answer (right = true) or another one.
    static engine::ui::Button* answerButton(bool right) {
        Scene* screen = play();
        const std::string& correct = screen->getController()->question->answers.front();
        for (engine::ui::Button* button : screen->getAnswerButtons())
            if (button->isVisible() && (button->getTitleText() == correct) == right)
                return button;
        return nullptr;
    }

    bool answer(bool right) {
        if (!waitForQuestion())
            return false;
        engine::ui::Button* button = answerButton(right);
        return button != nullptr && engine::automation::screen::tapCentre(button);
    }

    // Plays on with right answers until the result dialog's buttons come.
    bool playToTheEnd() {
        for (int i = 0; i < 600; ++i) {
            Scene* screen = play();
            if (screen == nullptr)
                return false;
            if (screen->getGameState() == Scene::GAME_OVERED)
                break;
            if (screen->getGameState() == Scene::COMPLETE_SHOW_QUESTION &&
                engine::automation::screen::isTouchable(answerButton(true)))
                engine::automation::screen::tapCentre(answerButton(true));
            advance(0.2f);
        }
        return driver.waitShown("backbtn", 10);
    }

    // The picture name of the milestone at `index` (left to right), or "" for another picture.
    static std::string milestoneFrame(int index) {
        engine::Sprite* milestone = play()->getMilestones()[static_cast<size_t>(index)];
        for (const char* name :
             {global::PICTURE_QUESTION_OPEN, global::PICTURE_QUESTION_DONE, global::PICTURE_QUESTION_FAILED})
            if (milestone->isFrameDisplayed(engine::SpriteFrameCache::shared().getSpriteFrameByName(name)))
                return name;
        return "";
    }

    static long coins() { return qozuser::UserData::shared()->me->coin; }
};

}  // namespace offlinetest
