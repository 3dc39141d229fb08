#include "engine/base/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::Timer* Scheduler::find(const std::string& key, void* target) const {
    for (const auto& timer : timers_) {
        if (!timer->removed && timer->target == target && timer->key == key) {
            return timer.get();
        }
    }
    return nullptr;
}

void Scheduler::schedule(SchedulerFunc func, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    if (!func || !target) {
        log("Scheduler: refused to schedule \"%s\" without a callback or a target", key.c_str());
        return;
    }
    if (Timer* existing = find(key, target)) {
        // An already-scheduled callback keeps its progress: only its interval and its function are
        // renewed, so a clock re-scheduled every question still ticks once per interval of play.
        existing->func = std::move(func);
        existing->interval = std::max(0.f, interval);
        if (paused) {
            pausedTargets_.insert(target);
        }
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->func = std::move(func);
    timer->target = target;
    timer->key = key;
    timer->interval = std::max(0.f, interval);
    timer->delay = std::max(0.f, delay);
    timer->repeat = repeat;
    timers_.push_back(std::move(timer));
    if (paused) {
        pausedTargets_.insert(target);
    }
}

void Scheduler::schedule(SchedulerFunc func, void* target, float interval, bool paused, const std::string& key) {
    schedule(std::move(func), target, interval, REPEAT_FOREVER, 0.f, paused, key);
}

void Scheduler::scheduleOnce(SchedulerFunc func, void* target, float delay, const std::string& key) {
    schedule(std::move(func), target, 0.f, 0, delay, false, key);
}

void Scheduler::removeTimer(Timer* timer) {
    timer->removed = true;
    if (updating_) {
        // The running update still walks the list; it erases the timer when it is done.
        removedWhileUpdating_ = true;
        return;
    }
    std::erase_if(timers_, [timer](const std::unique_ptr<Timer>& t) { return t.get() == timer; });
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* timer = find(key, target)) {
        removeTimer(timer);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (const auto& timer : timers_) {
        if (!timer->removed && timer->target == target) {
            timer->removed = true;
        }
    }
    if (updating_) {
        removedWhileUpdating_ = true;
    } else {
        std::erase_if(timers_, [](const std::unique_ptr<Timer>& t) { return t->removed; });
    }
    pausedTargets_.erase(target);
}

void Scheduler::unscheduleAll() {
    for (const auto& timer : timers_) {
        timer->removed = true;
    }
    if (updating_) {
        removedWhileUpdating_ = true;
    } else {
        timers_.clear();
    }
    pausedTargets_.clear();
    // Dropped outside the lock: what the functions hold may queue work as it is let go.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        dropped.swap(queue_);
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return find(key, target) != nullptr;
}

void Scheduler::pauseTarget(void* target) {
    if (target) {
        pausedTargets_.insert(target);
    }
}

void Scheduler::resumeTarget(void* target) {
    pausedTargets_.erase(target);
}

bool Scheduler::isTargetPaused(void* target) const {
    return pausedTargets_.count(target) != 0;
}

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    if (!function) {
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(function));
}

void Scheduler::runFunctionsInMainThread() {
    std::vector<std::function<void()>> running;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        running.swap(queue_);
    }
    // No lock while running: the functions may queue more work (for the next frame).
    for (auto& function : running) {
        function();
    }
}

void Scheduler::update(float dt) {
    runFunctionsInMainThread();
    updateTimers(dt);
}

void Scheduler::runTimer(Timer& timer, float dt) {
    timer.elapsed += dt;
    const bool first = timer.runs == 0;
    const double due = first && timer.delay > 0.0 ? timer.delay : timer.interval;
    if (timer.elapsed + TIME_EPSILON < due) {
        return;
    }
    // At most one run per frame: a long frame (after a stall) does not fire a burst. The
    // remainder is kept so that regular frames do not drift.
    const float sinceLast = static_cast<float>(timer.elapsed);
    timer.elapsed = due > 0.0 ? std::max(0.0, timer.elapsed - due) : 0.0;
    if (timer.interval > 0.0 && timer.elapsed >= timer.interval) {
        timer.elapsed = std::fmod(timer.elapsed, timer.interval);
    }
    ++timer.runs;
    const bool last = timer.repeat != REPEAT_FOREVER && timer.runs > timer.repeat;
    if (last) {
        // Marked before the call, so that the callback may schedule the same key anew.
        removeTimer(&timer);
    }
    // Each timer is owned through a unique_ptr that is erased only after the update, so the
    // callback runs on a live object even when it unschedules itself.
    timer.func(timer.interval > 0.0 || timer.delay > 0.0 ? sinceLast : dt);
}

void Scheduler::updateTimers(float dt) {
    if (updating_) {
        log("Scheduler: update called from inside a scheduled callback; ignored");
        return;
    }
    updating_ = true;
    // Timers added during this update sit beyond `count` and wait for the next one.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        Timer& timer = *timers_[i];
        if (timer.removed || pausedTargets_.count(timer.target)) {
            continue;
        }
        runTimer(timer, dt);
    }
    updating_ = false;
    if (removedWhileUpdating_) {
        removedWhileUpdating_ = false;
        std::erase_if(timers_, [](const std::unique_ptr<Timer>& t) { return t->removed; });
    }
}

}  // namespace engine
