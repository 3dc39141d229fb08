/*
 * Drives the director frame by frame through mainLoop and checks when queued work, timers,
 * actions, scene changes and autoreleased objects get their turn. Scenes and helper objects append
 * entries to one journal, so a single comparison covers both which callbacks ran and in what
 * order. replaceScene records a request that the next mainLoop carries out, so tests clear the
 * journal after setup and read it after a frame. Other tests look at timer counts, positions,
 * opacity or converted coordinates.
 */
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/actions/Action.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/scene/Transition.h"
#include "engine/support/EngineTestSupport.h"

using namespace engine;
using enginetest::Journal;
using enginetest::JournaledScene;

namespace {

// The base fixture has the same name and supplies the director; this one adds the journal that
// scenes and helpers write to through a pointer.
class DirectorTest : public enginetest::DirectorTest {
protected:
    Journal journal;
};

// It reports no end, so it steps on each frame for as long as its scene runs. The optional
// callback lets a test change the scene from inside the action phase.
class JournalAction : public Action {
public:
    JournalAction(Journal* journal, std::function<void()> onStep) : journal_(journal), onStep_(std::move(onStep)) {}
    void step(float) override {
        journal_->push_back("actions");
        if (onStep_) {
            onStep_();
        }
    }
    bool isDone() const override { return false; }

private:
    Journal* journal_;
    std::function<void()> onStep_;
};

// The destructor writes the entry, so its place in the journal marks the moment when the
// autorelease pool lets go of the last reference.
class Tracked : public Ref {
public:
    explicit Tracked(Journal* journal) : journal_(journal) {}
    ~Tracked() override { journal_->push_back("autorelease drain"); }

private:
    Journal* journal_;
};

}  // namespace

TEST_F(DirectorTest, OneFrameRunsQueueSchedulerActionsSceneChangeAndDrainInThatOrder) {
    Scene* first = JournaledScene::create("first", &journal);
    director().runWithScene(first);
    // Entries from starting the first scene are dropped, so the journal holds just the frame under
    // test.
    journal.clear();

    // The timer, the action and the queued function are registered in an order different from the
    // expected one, so the journal reflects the frame's own order and not that of registration.
    director().getScheduler()->schedule(
        [&](float) {
            journal.push_back("scheduler");
            (new Tracked(&journal))->autorelease();  // must live until the end of the frame
        },
        first, 0.f, 0, 0.f, false, "once");
    auto* action = new JournalAction(&journal, [&] { director().replaceScene(JournaledScene::create("second", &journal)); });
    first->runAction(action);
    // The running action holds its own reference, so the one from new can be given up here.
    action->release();
    director().getScheduler()->performFunctionInMainThread([&] { journal.push_back("main-thread queue"); });

    director().mainLoop(1.f / 60);
    // The action asks for the second scene while it steps, yet the first scene exits after the
    // action phase. The tracked object, autoreleased by the timer, outlives the whole change.
    EXPECT_EQ(journal, (Journal{"main-thread queue", "scheduler", "actions", "first.exitStart", "first.exit",
                                "first.cleanup", "second.enter", "second.didFinish", "autorelease drain"}));
}

TEST_F(DirectorTest, PausedLoopStillRunsQueuedWorkAndSceneChangesButNoTimers) {
    director().runWithScene(Scene::create());
    int ticks = 0;
    director().getRunningScene()->schedule([&](float) { ++ticks; }, 0.f, "tick");
    director().pause();
    int queued = 0;
    director().getScheduler()->performFunctionInMainThread([&] { ++queued; });
    // The change is requested while paused and must still happen in the next frame, or a paused
    // program could not switch scenes.
    director().replaceScene(JournaledScene::create("login", &journal));
    director().mainLoop(0.1f);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(journal, (Journal{"login.enter", "login.didFinish"}));

    int loginTicks = 0;
    // Being paused belongs to the director and not to a scene, so timers of a scene that arrived
    // during the pause wait as well.
    director().getRunningScene()->schedule([&](float) { ++loginTicks; }, 0.f, "tick");
    director().mainLoop(0.1f);
    EXPECT_EQ(loginTicks, 0);
    director().resume();
    director().mainLoop(0.1f);
    EXPECT_EQ(loginTicks, 1);
}

TEST_F(DirectorTest, EveryTransitionEntersTheIncomingAtItsStartAndExitsTheOutgoingAtItsEnd) {
    // Each row holds a factory rather than a transition, so a fresh object is made inside the
    // loop, after the reset.
    const struct {
        const char* name;
        std::function<TransitionScene*(float, Scene*)> make;
    } kinds[] = {
        {"plain", [](float d, Scene* s) { return TransitionScene::create(d, s); }},
        {"slide in from the left", [](float d, Scene* s) { return TransitionSlideInL::create(d, s); }},
        {"slide in from the right", [](float d, Scene* s) { return TransitionSlideInR::create(d, s); }},
        {"fade through black", [](float d, Scene* s) { return TransitionFade::create(d, s); }},
        {"fade through white", [](float d, Scene* s) { return TransitionFade::create(d, s, Color3B::WHITE); }},
        {"cross-fade", [](float d, Scene* s) { return TransitionCrossFade::create(d, s); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Each kind starts from a director without the scenes of the round before.
        director().reset();
        director().runWithScene(JournaledScene::create("out", &journal));
        journal.clear();
        Scene* incoming = JournaledScene::create("in", &journal);
        director().replaceScene(kind.make(0.3f, incoming));
        EXPECT_TRUE(journal.empty()) << "nothing happens before the next frame";

        // The first frame puts the transition in place, and its 0.1 s does not count. After three
        // frames 0.2 s have passed, and the fourth reaches the 0.3 s duration.
        director().mainLoop(0.1f);
        EXPECT_EQ(journal, (Journal{"out.exitStart", "in.enter"}));
        EXPECT_TRUE(director().isInTransition());
        director().mainLoop(0.1f);
        director().mainLoop(0.1f);
        EXPECT_EQ(journal.size(), 2u) << "still running after 0.2 s";
        director().mainLoop(0.1f);
        EXPECT_EQ(journal, (Journal{"out.exitStart", "in.enter", "out.exit", "out.cleanup", "in.didFinish"}));
        // The transition was itself the running scene for a while; at the end the incoming scene
        // must have taken its place.
        EXPECT_EQ(director().getRunningScene(), incoming);
        EXPECT_FALSE(director().isInTransition());
        EXPECT_EQ(incoming->getPosition(), Vec2(0.f, 0.f)) << "a slide ends in place";
        journal.clear();
    }
}

TEST_F(DirectorTest, ASceneChangeDuringATransitionCompletesItFirst) {
    director().runWithScene(JournaledScene::create("a", &journal));
    director().replaceScene(TransitionCrossFade::create(0.2f, JournaledScene::create("b", &journal)));
    director().mainLoop(0.05f);
    // This drops the entries for a leaving and b entering, which belong to the start of the first
    // transition.
    journal.clear();
    Scene* c = JournaledScene::create("c", &journal);
    director().replaceScene(TransitionFade::create(0.5f, c));
    director().mainLoop(0.05f);
    // The 0.2 s cross-fade is cut off early, but a still gets its exit and cleanup and b its
    // didFinish before b starts to leave. No scene misses a callback.
    EXPECT_EQ(journal, (Journal{"a.exit", "a.cleanup", "b.didFinish", "b.exitStart", "c.enter"}));
    // Ten steps of 0.05 s make up the 0.5 s fade; the frame above merely started it.
    for (int i = 0; i < 10; ++i) {
        director().mainLoop(0.05f);
    }
    EXPECT_EQ(director().getRunningScene(), c);
    EXPECT_EQ(journal.back(), "c.didFinish");
}

TEST_F(DirectorTest, TransitionsMoveAndFadeTheScenesWhileTheyRun) {
    director().setFrameSize(Size(480.f, 800.f));
    director().runWithScene(Scene::create());
    Scene* fromLeft = Scene::create();
    director().replaceScene(TransitionSlideInL::create(1.f, fromLeft));
    // A frame of zero length starts the transition without moving it on, so the starting position
    // can be read: one full width to the left.
    director().mainLoop(0.f);
    EXPECT_FLOAT_EQ(fromLeft->getPositionX(), -480.f);
    director().mainLoop(0.25f);
    // A quarter of the way leaves three quarters of the width: -480 × 0.75 = -360.
    EXPECT_FLOAT_EQ(fromLeft->getPositionX(), -360.f);

    Scene* fromRight = Scene::create();
    director().replaceScene(TransitionSlideInR::create(1.f, fromRight));
    director().mainLoop(0.f);
    EXPECT_FLOAT_EQ(fromLeft->getPositionX(), 0.f) << "the interrupted slide ended in place";
    director().mainLoop(0.5f);
    // The slide from the right starts at +480 and is half done at 240.
    EXPECT_FLOAT_EQ(fromRight->getPositionX(), 240.f);

    auto* fade = TransitionFade::create(1.f, Scene::create(), Color3B::WHITE);
    director().replaceScene(fade);
    director().mainLoop(0.f);
    EXPECT_EQ(fade->getCoverOpacity(), 0);
    EXPECT_EQ(fade->getFadeColor(), Color3B::WHITE);
    director().mainLoop(0.5f);
    // The cover is fully opaque at the midpoint, so it hides both scenes at that moment.
    EXPECT_EQ(fade->getCoverOpacity(), 255);
}

TEST_F(DirectorTest, NotificationNodeRunsWhileSetAndIsNotCleanedUpWhenUnset) {
    Node* overlay = Node::create();
    overlay->retain();  // the owner keeps it, as the no-signal overlay does
    int ticks = 0;
    // The timer is added before the node runs; it starts ticking once the node is shown.
    overlay->schedule([&](float) { ++ticks; }, 0.f, "blink");
    director().setNotificationNode(overlay);
    EXPECT_TRUE(overlay->isRunning());
    director().mainLoop(0.1f);
    director().setNotificationNode(nullptr);
    // This frame runs with the overlay unset and must add no tick, hence the count of 1 below.
    director().mainLoop(0.1f);
    EXPECT_FALSE(overlay->isRunning());
    EXPECT_EQ(ticks, 1);
    director().setNotificationNode(overlay);
    director().mainLoop(0.1f);
    EXPECT_EQ(ticks, 2) << "shown again, its timers continue";
    director().setNotificationNode(nullptr);
    overlay->release();
}

TEST_F(DirectorTest, DesignResolutionAdaptsToTheFrame) {
    // Fixed height scales by 600 / 800 = 0.75, so the width becomes 338 / 0.75 = 450.6667. Show
    // all takes the smaller of 1000 / 480 and 800 / 800, which is 1, and leaves bars of (1000 -
    // 480) / 2 = 260 on each side. Exact fit scales the axes separately, 0.5 and 0.25.
    const struct {
        const char* name;
        Size frame;
        ResolutionPolicy policy;
        Size win;
        Vec2 topLeftPixelInDesign;
    } cases[] = {
        {"fixed height on a narrow window", Size(338.f, 600.f), ResolutionPolicy::FIXED_HEIGHT, Size(450.6667f, 800.f),
         Vec2(0.f, 800.f)},
        {"fixed width", Size(960.f, 1280.f), ResolutionPolicy::FIXED_WIDTH, Size(480.f, 640.f), Vec2(0.f, 640.f)},
        {"show all with bars left and right", Size(1000.f, 800.f), ResolutionPolicy::SHOW_ALL, Size(480.f, 800.f),
         Vec2(-260.f, 800.f)},
        {"exact fit", Size(240.f, 200.f), ResolutionPolicy::EXACT_FIT, Size(480.f, 800.f), Vec2(0.f, 800.f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director().setFrameSize(c.frame);
        director().setDesignResolutionSize(480.f, 800.f, c.policy);
        EXPECT_NEAR(director().getWinSize().width, c.win.width, 1e-3);
        EXPECT_NEAR(director().getWinSize().height, c.win.height, 1e-3);
        // Frame coordinates start at the top left and run down, design coordinates run up, so the
        // frame's origin maps to the full design height. With side bars its x is negative, as the
        // corner lies outside the design area.
        const Vec2 corner = director().convertFramePointToDesign(Vec2(0.f, 0.f));
        EXPECT_NEAR(corner.x, c.topLeftPixelInDesign.x, 1e-3);
        EXPECT_NEAR(corner.y, c.topLeftPixelInDesign.y, 1e-3);
    }
    // The last case leaves a 240 × 200 frame behind, so a plain one-to-one setup is put back at
    // the end.
    director().setDesignResolutionSize(480.f, 800.f, ResolutionPolicy::EXACT_FIT);
    director().setFrameSize(Size(480.f, 800.f));
}
