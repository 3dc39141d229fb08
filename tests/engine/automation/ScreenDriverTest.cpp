// The screen driver on plain engine scenes: paths, what counts as taking touches, taps that
// reach only the node they aim at, and failures that name what was awaited and where.
#include "engine/automation/ScreenDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/support/EngineTestSupport.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/input/InputDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/base/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

using namespace engine;
using namespace engine::automation;

namespace {

// Each test starts with a running scene "Menu" that holds one full-size layout, "Panel_1", and
// with a driver whose waiting is done by running engine frames. Time therefore moves only when a
// test or the driver asks for a frame.
class ScreenDriverTest : public enginetest::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // The dispatcher is one shared object, so it is reset here and again in TearDown; a touch
        // left down by one test would otherwise still be down in the next.
        InputDispatcher::shared().reset();
        director().setFrameSize(Size(480, 800));
        // Frame and design size are equal, so design points and frame pixels coincide and (240,
        // 400) is the middle of the screen.
        director().setDesignResolutionSize(480, 800, ResolutionPolicy::FIXED_HEIGHT);
        scene = Scene::create();
        scene->setName("Menu");
        panel = ui::Layout::create();
        panel->setName("Panel_1");
        panel->setContentSize(Size(480, 800));
        scene->addChild(panel);
        director().runWithScene(scene);
    }
    void TearDown() override {
        InputDispatcher::shared().reset();
        DirectorTest::TearDown();
    }

    // Counts completed clicks rather than touches, so a touch that is cancelled leaves the counter
    // alone. The listener keeps the pointer, so the int must live as long as the button can be
    // clicked; several buttons may share one counter.
    ui::Button* addButton(Node* parent, const std::string& name, const Vec2& at, int* taps) {
        auto* button = ui::Button::create();
        button->setName(name);
        button->setContentSize(Size(120, 60));
        button->setPosition(at);
        button->addClickEventListener([taps](Ref*) { ++*taps; });
        parent->addChild(button);
        return button;
    }

    Scene* scene = nullptr;
    ui::Layout* panel = nullptr;
    // Engine seconds run through the driver, not wall time. Frames that a test runs directly on
    // the director are not added.
    float clockSeconds = 0;
    // The function runs one frame and returns how many seconds it took, which is what the driver's
    // time-outs are measured in. The 2 s after it is the time-out for steps that give none of
    // their own.
    ScreenDriver driver{[this] {
                            director().mainLoop(0.1f);
                            clockSeconds += 0.1f;
                            return 0.1f;
                        },
                        2.f};
};

}  // namespace

TEST_F(ScreenDriverTest, PathsNarrowTheSearchStepByStep) {
    int taps = 0;
    auto* left = ui::Layout::create();
    left->setName("left");
    auto* right = ui::Layout::create();
    right->setName("right");
    panel->addChild(left);
    panel->addChild(right);
    ui::Button* first = addButton(left, "ok", Vec2(100, 100), &taps);
    ui::Button* second = addButton(right, "ok", Vec2(300, 100), &taps);
    // Both layouts hold an "ok"; the bare name yields the one in the layout added first.
    EXPECT_EQ(screen::find("ok"), first);
    EXPECT_EQ(screen::find("right/ok"), second);
    // A path need not start at the scene's direct child, but each further step must lie below the
    // one before it.
    EXPECT_EQ(screen::find("Panel_1/right/ok"), second);
    // The first step matches and the last does not: the result is null, not the deepest node
    // reached.
    EXPECT_EQ(screen::find("left/missing"), nullptr);
    EXPECT_EQ(screen::find(""), nullptr);
    EXPECT_EQ(screen::currentName(), "Menu");
}

TEST_F(ScreenDriverTest, OnlyANodeThatWouldTakeTheTouchIsTapped) {
    int taps = 0;
    ui::Button* button = addButton(panel, "go", Vec2(240, 400), &taps);
    struct Case {
        const char* what;
        // One button goes through all the rows, so each mend must fully undo its spoil, or a later
        // row would fail for the wrong reason.
        std::function<void()> spoil, mend;
        const char* why;
    } cases[] = {
        {"hidden", [&] { button->setVisible(false); }, [&] { button->setVisible(true); }, "hidden"},
        {"parent hidden", [&] { panel->setVisible(false); }, [&] { panel->setVisible(true); }, "hidden"},
        {"disabled", [&] { button->setEnabled(false); }, [&] { button->setEnabled(true); }, "disabled"},
        {"no touches", [&] { button->setTouchEnabled(false); }, [&] { button->setTouchEnabled(true); },
         "not taking touches"},
        {"transparent", [&] { button->setOpacity(0); }, [&] { button->setOpacity(255); }, "transparent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        std::string why;
        EXPECT_FALSE(screen::isTouchable(button, &why));
        EXPECT_EQ(why, c.why);
        // The same state that isTouchable refuses must also stop the driver. The short time-out
        // keeps the wait to a few frames, since nothing mends the button meanwhile.
        EXPECT_FALSE(driver.tap("go", 0.3f));
        EXPECT_EQ(taps, 0);
        c.mend();
    }
    // With everything mended the same tap works, so the refusals came from the spoiled states and
    // not from where the button stands.
    EXPECT_TRUE(driver.tap("go"));
    EXPECT_EQ(taps, 1);
}

TEST_F(ScreenDriverTest, ATapOnACoveredNodeIsCancelledAndClicksNothing) {
    int below = 0, cover = 0;
    addButton(panel, "under", Vec2(240, 400), &below);
    // A full-screen panel on top that takes touches, as a dialog's background does.
    auto* shade = ui::Layout::create();
    shade->setName("shade");
    shade->setContentSize(Size(480, 800));
    shade->setTouchEnabled(true);
    shade->addClickEventListener([&cover](Ref*) { ++cover; });
    // Order 10 draws the shade above the panel, which was added with the default order, so the
    // shade gets the touch first.
    scene->addChild(shade, 10);
    // The button itself is visible and enabled here; only the shade in front of it makes the tap
    // fail.
    EXPECT_FALSE(driver.tap("under", 0.5f));
    EXPECT_EQ(below, 0);
    EXPECT_EQ(cover, 0);  // the probe touch was cancelled, not released on the cover
    EXPECT_NE(driver.failure().find("covered"), std::string::npos) << driver.failure();
    shade->removeFromParent();
    EXPECT_TRUE(driver.tap("under"));
    EXPECT_EQ(below, 1);
}

TEST_F(ScreenDriverTest, WaitsRunOutWithThePathTheScreenAndTheReason) {
    EXPECT_FALSE(driver.tap("Button_9", 1.f));
    EXPECT_EQ(driver.failure(), "timed out after 1.0 s waiting for tap on \"Button_9\" on screen \"Menu\" (not found)");
    // It waited the whole time-out and at most one frame more.
    EXPECT_GE(clockSeconds, 0.99f);
    // Ten steps of 0.1f need not add up to exactly 1, so the lower bound gives way a little and
    // the upper one leaves room for an eleventh frame.
    EXPECT_LE(clockSeconds, 1.11f);
    EXPECT_FALSE(driver.waitScreen("Home", 0.5f));
    EXPECT_EQ(driver.failure(),
              "timed out after 0.5 s waiting for screen \"Home\" on screen \"Menu\" (screen \"Menu\" shown)");
    // The default time-out of the driver applies when a step gives none.
    clockSeconds = 0;
    // The clock was set back because the two waits above had already brought it to about 1.5 s.
    // The condition never holds, so the wait lasts the full default of 2 s.
    EXPECT_FALSE(driver.waitUntil("the sky to fall", [] { return false; }));
    EXPECT_GE(clockSeconds, 1.99f);
    EXPECT_LE(clockSeconds, 2.11f);
}

// Work of another thread that takes real time: a clock racing ahead of it gives up at once
// unless the wait also counts real time.
TEST_F(ScreenDriverTest, ARealTimeShareWaitsForWorkOfOtherThreads) {
    for (const float share : {0.f, 1.f}) {
        SCOPED_TRACE(share);
        // Atomic because the worker writes it while the waiting thread reads it.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            done = true;
        });
        driver.setRealTimeShare(share);
        // With a share of 0, about twenty frames of 0.1 s use up the 2 s before the worker's 200
        // ms have passed, so the wait is expected to fail.
        const bool waited = driver.waitUntil("the worker", [&] { return done.load(); }, 2.f);
        // Joined on both outcomes before the round ends: the worker writes to this round's flag,
        // and destroying a thread that is still joinable terminates the program.
        worker.join();
        EXPECT_EQ(waited, share > 0) << driver.failure();
    }
}

TEST_F(ScreenDriverTest, ANodeThatAppearsLaterIsTappedOnceItIsShown) {
    int taps = 0;
    ui::Button* button = addButton(panel, "late", Vec2(240, 400), &taps);
    button->setVisible(false);
    // The action advances only with frames, and after this line only the tap's own waiting runs
    // any.
    button->runAction(Sequence::create(DelayTime::create(0.5f), Show::create()));
    EXPECT_TRUE(driver.tap("late"));
    EXPECT_EQ(taps, 1);
    EXPECT_GE(clockSeconds, 0.5f);
}

TEST_F(ScreenDriverTest, NoScreenIsCurrentDuringATransition) {
    Scene* next = Scene::create();
    next->setName("Next");
    // Two frames run outside the driver use up 0.2 s of the 0.5 s fade without moving
    // clockSeconds, which is why the last check asks for 0.3 s and not 0.5 s.
    director().replaceScene(TransitionFade::create(0.5f, next));
    director().mainLoop(0.1f);
    director().mainLoop(0.1f);
    EXPECT_EQ(screen::currentName(), "");
    EXPECT_TRUE(driver.waitScreen("Next"));
    EXPECT_GE(clockSeconds, 0.3f);
}

TEST_F(ScreenDriverTest, AScriptRunsItsStepsInOrderOneFrameAtATime) {
    int taps = 0, keys = 0;
    addButton(panel, "one", Vec2(100, 400), &taps);
    ui::Button* two = addButton(panel, "two", Vec2(300, 400), &taps);
    // Hidden until the script's third step shows it, so the second tap can succeed only if the
    // steps run in order.
    two->setVisible(false);
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [&keys](EventKeyboard::KeyCode code, Event*) {
        // Adds 1 for the back key and 0 for other keys, on release, so a press without a release
        // would not count.
        keys += code == EventKeyboard::KeyCode::KEY_BACK;
    };
    director().getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    DriverScript script(5.f);
    script.waitScreen("Menu")
        .tap("one")
        .call("show two", [two] { two->setVisible(true); })
        .tap("two")
        .key(EventKeyboard::KeyCode::KEY_BACK);
    // Everything already possible happens in the first frame.
    EXPECT_EQ(script.update(0), DriverScript::Status::DONE);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(keys, 1);

    DriverScript waiting(1.f);
    // Nothing removes "one", so the first step can never be met and the script stays on it.
    waiting.waitGone("one").tap("two");
    EXPECT_EQ(waiting.update(0.1f), DriverScript::Status::RUNNING);
    // 0.1 s and 1 s make 1.1 s, past the time-out of 1 s.
    EXPECT_EQ(waiting.update(1.f), DriverScript::Status::FAILED);
    EXPECT_NE(waiting.failure().find("\"one\" gone"), std::string::npos) << waiting.failure();
    // A failure drops the steps that were left. "two" is visible by now, so the unchanged tap
    // count shows that its step did not run.
    EXPECT_EQ(waiting.remaining(), 0u);
    EXPECT_EQ(taps, 2);
}
