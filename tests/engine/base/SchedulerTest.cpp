/*
 * Checks when the scheduler runs its callbacks by feeding it hand-made frame times, so no timer
 * test depends on a real clock. A timer is known by its target and key together, while pausing
 * works on a whole target. Each update first runs the functions queued for the main thread and
 * then the timers, and what is added during an update waits for the next one. Each test builds its
 * own scheduler, so no timers or pauses carry over between tests.
 */
#include "engine/base/Scheduler.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/support/EngineTestSupport.h"

using engine::Scheduler;

namespace {

// Only the addresses matter; the values are never read.
int targetA, targetB;  // addresses used as timer targets

// Runs `frames` updates of `dt` and returns the frame numbers (from 1) on which `key` ran.
struct Recorder {
    Scheduler scheduler;
    std::vector<int> runs;
    int frame = 0;

    // The function notes the frame number at the time it runs, not when it was made. It holds a
    // pointer to this recorder, which must therefore stay in place while the timer exists.
    engine::SchedulerFunc recordRun() {
        return [this](float) { runs.push_back(frame); };
    }
    void advance(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            // Counted up before the update, so a callback in the first update records 1.
            ++frame;
            scheduler.update(dt);
        }
    }
};

struct TimingCase {
    const char* name;
    float interval;
    // Runs after the first one: a repeat of 2 gives three runs, as on frames 2, 4 and 6.
    unsigned repeat;
    // Takes the place of the first interval instead of adding to it: a delay of 0.5 s with an
    // interval of 0.2 s runs on frames 5 and 7, not 7 and 9.
    float delay;
    std::vector<int> expectedFrames;
};

}  // namespace

TEST(SchedulerTest, RunsOnTheFramesItsTimingAsksFor) {
    const TimingCase cases[] = {
        {"every frame", 0.f, Scheduler::REPEAT_FOREVER, 0.f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"interval forever", 0.3f, Scheduler::REPEAT_FOREVER, 0.f, {3, 6, 9}},
        {"interval with two repeats", 0.2f, 2, 0.f, {2, 4, 6}},
        {"delay then interval", 0.2f, 1, 0.5f, {5, 7}},
        {"delay then every frame", 0.f, 2, 0.4f, {4, 5, 6}},
        {"once after a delay", 0.f, 0, 0.3f, {3}},
        {"once at the next frame", 0.f, 0, 0.f, {1}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.scheduler.schedule(r.recordRun(), &targetA, c.interval, c.repeat, c.delay, false, "key");
        r.advance(10, 0.1f);
        EXPECT_EQ(r.runs, c.expectedFrames);
        const bool finite = c.repeat != Scheduler::REPEAT_FOREVER;
        // Ten frames outlast all the finite rows, so those timers must have removed themselves,
        // while the endless ones are still there.
        EXPECT_EQ(r.scheduler.isScheduled("key", &targetA), !finite);
    }
}

TEST(SchedulerTest, IntervalCallbackGetsTheTimeSinceItsLastRunAndALongFrameFiresOnce) {
    Scheduler scheduler;
    std::vector<float> received;
    scheduler.schedule([&](float dt) { received.push_back(dt); }, &targetA, 0.5f, false, "tick");
    // The runs come on the second and fourth updates; the fifth leaves 0.25 s on the timer, which
    // the stall then raises to 3.25 s.
    for (int i = 0; i < 5; ++i) {
        scheduler.update(0.25f);
    }
    scheduler.update(3.0f);  // a stall: one run, not six
    ASSERT_EQ(received.size(), 3u);
    EXPECT_FLOAT_EQ(received[0], 0.5f);
    EXPECT_FLOAT_EQ(received[1], 0.5f);
    EXPECT_FLOAT_EQ(received[2], 3.25f);
}

TEST(SchedulerTest, PausedTargetKeepsItsProgressAndOtherTargetsRun) {
    Scheduler scheduler;
    int runsA = 0, runsB = 0;
    scheduler.schedule([&](float) { ++runsA; }, &targetA, 0.3f, false, "a");
    scheduler.schedule([&](float) { ++runsB; }, &targetB, 0.f, false, "b");
    scheduler.update(0.2f);
    scheduler.pauseTarget(&targetA);
    EXPECT_TRUE(scheduler.isTargetPaused(&targetA));
    for (int i = 0; i < 5; ++i) {
        scheduler.update(0.2f);
    }
    EXPECT_EQ(runsA, 0);
    // One run before the pause and five during it: pausing one target does not hold up the other.
    EXPECT_EQ(runsB, 6);
    scheduler.resumeTarget(&targetA);
    scheduler.update(0.1f);  // 0.2 before the pause + 0.1 reaches the interval
    EXPECT_EQ(runsA, 1);

    // Scheduling with paused = true pauses the target, as a node that is not running does.
    int runsPaused = 0;
    // This target already has the timer "b", which stands at 7 runs after the update above.
    scheduler.schedule([&](float) { ++runsPaused; }, &targetB, 0.f, true, "later");
    scheduler.update(0.1f);
    EXPECT_EQ(runsPaused, 0);
    EXPECT_EQ(runsB, 7);  // the whole target is paused, its older timer too
    scheduler.resumeTarget(&targetB);
    scheduler.update(0.1f);
    EXPECT_EQ(runsPaused, 1);
}

TEST(SchedulerTest, CallbacksMayUnscheduleThemselvesAndOthersDuringAnUpdate) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    scheduler.schedule(
        [&](float) {
            calls.push_back("first");
            // The timers run in the order they were scheduled, so "first" changes the list while
            // the update is going through it. "second" must still run, neither skipped nor run
            // twice.
            scheduler.unschedule("first", &targetA);   // itself
            scheduler.unschedule("third", &targetA);   // one that has not run yet this frame
            scheduler.schedule([&](float) { calls.push_back("added"); }, &targetA, 0.f, false, "added");
        },
        &targetA, 0.f, false, "first");
    scheduler.schedule([&](float) { calls.push_back("second"); }, &targetA, 0.f, false, "second");
    scheduler.schedule([&](float) { calls.push_back("third"); }, &targetA, 0.f, false, "third");

    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));  // "added" waits a frame
    calls.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "added"}));

    // Removing every timer of the target from inside one of its callbacks.
    calls.clear();
    scheduler.schedule(
        [&](float) {
            calls.push_back("wipe");
            scheduler.unscheduleAllForTarget(&targetA);
        },
        &targetB, 0.f, false, "wipe");
    // In this update "second" and "added" run before "wipe" removes them; in the next one only
    // "wipe" is left, because it belongs to the other target.
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "added", "wipe", "wipe"}));
}

TEST(SchedulerTest, SchedulingAnExistingKeyRenewsItsIntervalAndCallbackAndKeepsItsProgress) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    scheduler.schedule([&](float) { calls.push_back("old"); }, &targetA, 0.f, false, "k");
    // Replaces the callback before any update, so "old" never runs. The same key on the other
    // target is a separate timer and is left alone.
    scheduler.schedule([&](float) { calls.push_back("new"); }, &targetA, 0.2f, false, "k");
    scheduler.schedule([&](float) { calls.push_back("other target"); }, &targetB, 0.2f, false, "k");
    for (int i = 0; i < 4; ++i) {
        scheduler.update(0.1f);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "other target", "new", "other target"}));

    // A once-callback that schedules its own key again keeps running, one frame at a time.
    int chain = 0;
    // The function refers to itself by reference, so it must outlive the chain. It schedules
    // itself after runs 1 and 2 but not after run 3.
    std::function<void(float)> again = [&](float) {
        if (++chain < 3) {
            scheduler.scheduleOnce(again, &targetB, 0.f, "chain");
        }
    };
    scheduler.scheduleOnce(again, &targetB, 0.f, "chain");
    // Five updates are more than the three runs need, so a chain that failed to stop would show.
    for (int i = 0; i < 5; ++i) {
        scheduler.update(0.1f);
    }
    EXPECT_EQ(chain, 3);
    EXPECT_FALSE(scheduler.isScheduled("chain", &targetB));

    // A one-second clock scheduled again every 0.7 s (a new question) still ticks every second.
    Recorder clock;
    clock.scheduler.schedule(clock.recordRun(), &targetA, 1.f, false, "clock");
    for (int i = 0; i < 30; ++i) {
        clock.advance(1, 0.1f);
        // Scheduled again on frames 7, 14, 21 and 28. If that set the progress back to zero, the
        // clock would never reach a full second within these 30 frames.
        if (clock.frame % 7 == 0)
            clock.scheduler.schedule(clock.recordRun(), &targetA, 1.f, false, "clock");
    }
    EXPECT_EQ(clock.runs, (std::vector<int>{10, 20, 30}));
    // A pending once-callback scheduled again keeps its first deadline.
    Recorder once;
    once.scheduler.scheduleOnce(once.recordRun(), &targetA, 0.5f, "once");
    once.advance(3, 0.1f);
    // 0.3 s have passed by now. Keeping the progress gives a run on frame 5; starting over would
    // give frame 8, which the five frames below would also reach.
    once.scheduler.scheduleOnce(once.recordRun(), &targetA, 0.5f, "once");
    once.advance(5, 0.1f);
    EXPECT_EQ(once.runs, std::vector<int>{5});
}

TEST(SchedulerTest, UnscheduleAllForTargetForgetsItsPausedState) {
    Scheduler scheduler;
    // Paused while it has no timer yet, so the pause is kept for the target itself and has to be
    // cleared along with its timers.
    scheduler.pauseTarget(&targetA);
    scheduler.schedule([](float) {}, &targetA, 0.f, false, "x");
    scheduler.unscheduleAllForTarget(&targetA);
    EXPECT_FALSE(scheduler.isScheduled("x", &targetA));
    // A new object at the same address must not inherit the pause.
    EXPECT_FALSE(scheduler.isTargetPaused(&targetA));
}

TEST(SchedulerTest, FunctionsFromManyThreadsRunOnTheNextUpdateInTheirOrder) {
    Scheduler scheduler;
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    // Sized in advance and without a lock: the workers only queue functions, and the functions
    // that write here run inside update on the main thread.
    std::vector<std::vector<int>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // The thread and item numbers are copied, because the function may run after the
                // worker's loop has moved on or ended.
                scheduler.performFunctionInMainThread([&seen, t, i] { seen[t].push_back(i); });
            }
        });
    }
    // The main thread keeps running frames while the workers queue.
    for (int frame = 0; frame < 50; ++frame) {
        scheduler.update(0.016f);
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // Picks up whatever was queued after the last of the 50 frames. It must follow the joins, or a
    // worker could still be adding functions.
    scheduler.update(0.016f);
    for (int t = 0; t < threads; ++t) {
        // Stops the test on a wrong count, so the loop below does not read past the end.
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(perThread)) << "thread " << t;
        for (int i = 0; i < perThread; ++i) {
            // Order is promised only within one thread; how the threads mix is left open.
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        }
    }
}

TEST(SchedulerTest, FunctionQueuedByAQueuedFunctionWaitsForTheNextFrameAndRunsBeforeTimers) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    scheduler.schedule([&](float) { calls.push_back("timer"); }, &targetA, 0.f, false, "t");
    // Queued after the timer was scheduled, yet it runs first in the frame.
    scheduler.performFunctionInMainThread([&] {
        calls.push_back("queued");
        // Added while the queue is being worked off; running it at once would let a function that
        // queues itself again hold the frame forever.
        scheduler.performFunctionInMainThread([&] { calls.push_back("queued later"); });
    });
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"queued", "timer", "queued later", "timer"}));
}
