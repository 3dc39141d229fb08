#include "engine/platform/Application.h"

// The umbrella headers must stand on their own.
#include "engine/EngineBase.h"
#include "engine/EnginePlatform.h"
#include "engine/EngineScene.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Scheduler.h"
#include "engine/input/InputDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/support/EngineTestSupport.h"
#include "engine/ui/Button.h"

using namespace engine;

namespace {

// An application shaped like the game's: the background hook pauses the loop and tells the
// listeners of "n_app.status"; the foreground hook does the reverse.
class TestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override {
        journal.push_back("launch");
        if (!launchSucceeds) {
            return false;
        }
        getBackend()->createWindow("Quorvanta", 338, 600);
        Director::shared().runWithScene(enginetest::JournaledScene::create("splash", &journal));
        Director::shared().getScheduler()->schedule([this](float dt) { onFrame(dt); }, this, 0.f, false, "frame");
        return true;
    }
    void applicationDidEnterBackground() override {
        journal.push_back("background");
        Director::shared().stopAnimation();
        Director::shared().pause();
        Director::shared().getEventDispatcher()->dispatchCustomEvent("n_app.status", (void*)"app.background");
    }
    void applicationWillEnterForeground() override {
        journal.push_back("foreground");
        Director::shared().getEventDispatcher()->dispatchCustomEvent("n_app.status", (void*)"app.foreground");
        Director::shared().resume();
        Director::shared().startAnimation();
    }
    void onFrame(float dt) {
        deltas.push_back(dt);
        if (frameHook) {
            frameHook(static_cast<int>(deltas.size()));
        }
    }

    bool launchSucceeds = true;
    enginetest::Journal journal;
    std::vector<float> deltas;
    std::function<void(int frame)> frameHook;
};

class ApplicationTest : public enginetest::DirectorTest {
protected:
    HeadlessBackend* useManualClock(TestApplication& app) {
        auto backend = std::make_unique<HeadlessBackend>(HeadlessBackend::Clock::MANUAL);
        HeadlessBackend* raw = backend.get();
        app.setBackend(std::move(backend));
        return raw;
    }
};

}  // namespace

TEST_F(ApplicationTest, RunsFramesAtTheFrameRateUntilTheBackendQuits) {
    TestApplication app;
    EXPECT_EQ(Application::getInstance(), &app);
    HeadlessBackend* backend = useManualClock(app);
    backend->setFrameLimit(10);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(backend->getPresentedFrames(), 10u);
    EXPECT_TRUE(backend->hasWindow());
    EXPECT_EQ(backend->getTitle(), "Quorvanta");
    ASSERT_EQ(app.deltas.size(), 10u);
    EXPECT_FLOAT_EQ(app.deltas[0], 0.f);
    for (size_t i = 1; i < app.deltas.size(); ++i) {
        EXPECT_NEAR(app.deltas[i], 1.0 / 60, 1e-6);
    }
    // Leaving the loop takes the scenes down.
    EXPECT_EQ(director().getRunningScene(), nullptr);
    EXPECT_EQ(app.journal.back(), "splash.cleanup");
}

TEST_F(ApplicationTest, DirectorEndStopsTheLoopAndAFailedLaunchRunsNoFrame) {
    TestApplication app;
    HeadlessBackend* backend = useManualClock(app);
    app.frameHook = [](int frame) {
        if (frame == 5) {
            Director::shared().end();
        }
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.deltas.size(), 5u);
    EXPECT_EQ(backend->getPresentedFrames(), 5u);

    TestApplication failing;
    failing.launchSucceeds = false;
    HeadlessBackend* idle = useManualClock(failing);
    EXPECT_EQ(failing.run(), 1);
    EXPECT_EQ(idle->getPresentedFrames(), 0u);
    EXPECT_TRUE(log.contains("launch failed"));
}

TEST_F(ApplicationTest, BackgroundAndForegroundCallTheHooksOnceAndPauseTheLoop) {
    TestApplication app;
    HeadlessBackend* backend = useManualClock(app);
    std::vector<std::string> statuses;
    std::vector<BackendEvent::Type> inputs;
    app.setInputHandler([&](const BackendEvent& event) { inputs.push_back(event.type); });
    int queuedWhileAway = 0;
    app.frameHook = [&](int frame) {
        if (frame == 1) {
            director().getEventDispatcher()->addCustomEventListener(
                "n_app.status", [&](EventCustom* e) { statuses.push_back(static_cast<const char*>(e->getUserData())); });
            // A host thread reports the lifecycle, twice in a row as some hosts do.
            std::thread host([backend] {
                backend->postEvent({BackendEvent::Type::ENTER_BACKGROUND});
                backend->postEvent({BackendEvent::Type::ENTER_BACKGROUND});
                backend->postEvent({BackendEvent::Type::TOUCH_BEGAN, 1, 10.f, 20.f});
            });
            host.join();
            director().getScheduler()->performFunctionInMainThread([&] {
                ++queuedWhileAway;
                backend->postEvent({BackendEvent::Type::ENTER_FOREGROUND});
            });
        }
        if (frame == 3) {
            Director::shared().end();
        }
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(statuses, (std::vector<std::string>{"app.background", "app.foreground"}));
    EXPECT_EQ(queuedWhileAway, 1) << "work queued for the main thread runs in the background too";
    // The input side hears of the background too, so that it can cancel the touches in progress.
    EXPECT_EQ(inputs, (std::vector<BackendEvent::Type>{BackendEvent::Type::ENTER_BACKGROUND,
                                                       BackendEvent::Type::ENTER_BACKGROUND,
                                                       BackendEvent::Type::TOUCH_BEGAN}));
    const auto background = std::count(app.journal.begin(), app.journal.end(), "background");
    const auto foreground = std::count(app.journal.begin(), app.journal.end(), "foreground");
    EXPECT_EQ(background, 1);
    EXPECT_EQ(foreground, 1);
    // Frames 1 to 3 ran timers; the backgrounded frame in between presented nothing.
    EXPECT_EQ(app.deltas.size(), 3u);
    EXPECT_EQ(backend->getPresentedFrames(), 3u);
}

TEST_F(ApplicationTest, ATerminationSignalEndsAHeadlessRunThroughTheNormalShutdown) {
    TestApplication app;
    HeadlessBackend* backend = useManualClock(app);
    backend->quitOnTerminationSignals();
    app.frameHook = [](int frame) {
        if (frame == 2) {
            std::raise(SIGTERM);
        }
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.deltas.size(), 2u);
    EXPECT_EQ(app.journal.back(), "splash.cleanup");
}

// Without an input handler of its own, the running application's touches reach the widgets:
// window pixels (y down) of a 338 x 600 window showing a 480 x 800 design area become design
// points once, so a tap over the button is a click, and a finger held over it while the
// application goes to the background is cancelled rather than left pressed.
TEST_F(ApplicationTest, BackendTouchesReachTheButtonsOfTheRunningScene) {
    using TouchType = ui::Widget::TouchEventType;
    TestApplication app;
    HeadlessBackend* backend = useManualClock(app);
    ui::Button* button = nullptr;
    int clicks = 0;
    std::vector<TouchType> touches;
    auto post = [backend](BackendEvent::Type type, float x, float y) {
        BackendEvent event;
        event.type = type;
        event.id = 7;
        event.x = x;
        event.y = y;
        backend->postEvent(event);
    };
    // The button's centre, design (100, 700), in window pixels.
    const float px = 100.f * 338.f / 480.f;
    const float py = 600.f - 700.f * 600.f / 800.f;
    app.frameHook = [&](int frame) {
        switch (frame) {
            case 1:
                director().setDesignResolutionSize(480, 800, ResolutionPolicy::EXACT_FIT);
                button = ui::Button::create();
                button->setContentSize(Size(100, 40));
                button->setPosition(100, 700);
                button->addClickEventListener([&](Ref*) { ++clicks; });
                button->addTouchEventListener([&](Ref*, TouchType type) { touches.push_back(type); });
                director().getRunningScene()->addChild(button);
                // Where the button would be if the pixels were taken as design points: no click.
                post(BackendEvent::Type::TOUCH_BEGAN, 100.f, 700.f);
                post(BackendEvent::Type::TOUCH_ENDED, 100.f, 700.f);
                post(BackendEvent::Type::TOUCH_BEGAN, px + 20.f, py + 5.f);
                post(BackendEvent::Type::TOUCH_ENDED, px + 20.f, py + 5.f);
                break;
            case 2:
                EXPECT_EQ(clicks, 1);
                post(BackendEvent::Type::TOUCH_BEGAN, px, py);
                break;
            case 3:
                EXPECT_TRUE(button->isHighlighted());
                post(BackendEvent::Type::ENTER_BACKGROUND, 0.f, 0.f);
                post(BackendEvent::Type::ENTER_FOREGROUND, 0.f, 0.f);
                break;
            case 4:
                EXPECT_FALSE(button->isHighlighted());
                // The run ends with a finger down.
                post(BackendEvent::Type::TOUCH_BEGAN, px, py);
                break;
            default:
                director().end();
                break;
        }
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(touches, (std::vector<TouchType>{TouchType::BEGAN, TouchType::ENDED, TouchType::BEGAN,
                                               TouchType::CANCELED, TouchType::BEGAN}));
    // The director's reset at the end of the run forgot that touch: the same finger starts afresh.
    InputDispatcher::shared().touchBegan(7, Vec2(100, 700));
    InputDispatcher::shared().touchEnded(7, Vec2(100, 700));
    EXPECT_FALSE(log.contains("began twice"));
}
