#include "server/game/AsioTimerService.h"

#include "engine/base/Log.h"

namespace server {

int64_t AsioTimerService::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TimerService::TimerId AsioTimerService::after(int64_t delayMs, std::function<void()> callback) {
    TimerId id = next_++;
    auto timer = std::make_shared<asio::steady_timer>(context_, std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs));
    timers_[id] = timer;
    timer->async_wait([this, id, timer, callback = std::move(callback)](const asio::error_code& error) {
        // A timer cancelled after it expired still completes without an error: the entry,
        // removed by cancel(), is what says whether it may run.
        if (error || timers_.erase(id) == 0) return;
        // A failing task (the storage lost its change) must not end the game loop.
        try {
            callback();
        } catch (const std::exception& failure) {
            engine::log("timer: a task failed: %s", failure.what());
        }
    });
    return id;
}

void AsioTimerService::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->cancel();
    timers_.erase(it);
}

void AsioTimerService::cancelAll() {
    for (auto& [id, timer] : timers_) timer->cancel();
    timers_.clear();
}

}  // namespace server
