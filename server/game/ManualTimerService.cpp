/*
 * Keeps callbacks on a clock that moves only in advance(); the map key of due time and id sorts
 * the timers, with ties run in order of creation.
 */
#include "server/game/ManualTimerService.h"

namespace server {

TimerService::TimerId ManualTimerService::after(int64_t delayMs, std::function<void()> callback) {
    TimerId id = next_++;
    timers_.emplace(std::make_pair(now_ + (delayMs < 0 ? 0 : delayMs), id), std::move(callback));
    return id;
}

void ManualTimerService::cancel(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->first.second == id) {
            timers_.erase(it);
            return;
        }
}

void ManualTimerService::advance(int64_t ms) {
    int64_t target = now_ + ms;
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto it = timers_.begin();
        now_ = it->first.first;
        std::function<void()> callback = std::move(it->second);
        // Removed before the call, so the callback can add or cancel timers without touching this
        // entry.
        timers_.erase(it);
        callback();
    }
    now_ = target;
}

}  // namespace server
