// Timed callbacks of the main loop, keyed by (target, key), and the hand-off of work from any
// thread to the main thread.
// Everything except performFunctionInMainThread belongs to the main thread. A callback may
// schedule or unschedule anything, itself included: a timer added during an update first runs
// in the next update, and a timer removed during an update does not run after its removal.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

using SchedulerFunc = std::function<void(float dt)>;

class Scheduler {
public:
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // interval 0 runs every frame; repeat is the number of runs after the first; the first run
    // comes after `delay` when it is positive, otherwise after one interval. paused = true pauses
    // the target (as pauseTarget). Scheduling a key that the target already has renews that
    // timer's interval and callback and keeps its elapsed time, its runs, delay and repeat count;
    // a caller that wants a fresh start unschedules first.
    void schedule(SchedulerFunc func, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(SchedulerFunc func, void* target, float interval, bool paused, const std::string& key);
    void scheduleOnce(SchedulerFunc func, void* target, float delay, const std::string& key);

    void unschedule(const std::string& key, void* target);
    // Also forgets that the target was paused, so that a new object at the same address starts clean.
    void unscheduleAllForTarget(void* target);
    // Drops every timer, paused target and queued main-thread function (tests, shutdown).
    void unscheduleAll();
    bool isScheduled(const std::string& key, void* target) const;

    // A paused target's timers keep their progress and do not run until it is resumed.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Callable from any thread. The function runs on the main thread at the start of the next
    // update; functions run in the order they were queued.
    void performFunctionInMainThread(std::function<void()> function);
    // Runs the functions queued so far; functions they queue wait for the next call.
    void runFunctionsInMainThread();

    // One frame: the queued main-thread functions, then the timers.
    void update(float dt);
    // Only the timers (the director runs the queue separately so that it also runs while paused).
    void updateTimers(float dt);

    // Timer timing runs in seconds with a little slack, so that steps like 0.1 add up to 0.3.
    static constexpr double TIME_EPSILON = 1e-6;

private:
    struct Timer {
        SchedulerFunc func;
        void* target = nullptr;
        std::string key;
        double interval = 0.0;
        double delay = 0.0;
        unsigned repeat = 0;
        unsigned runs = 0;
        double elapsed = 0.0;
        bool removed = false;
    };

    Timer* find(const std::string& key, void* target) const;
    void removeTimer(Timer* timer);
    void runTimer(Timer& timer, float dt);

    std::vector<std::unique_ptr<Timer>> timers_;
    std::unordered_set<void*> pausedTargets_;
    bool updating_ = false;
    bool removedWhileUpdating_ = false;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
