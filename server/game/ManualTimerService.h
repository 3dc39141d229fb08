// A hand-advanced clock for the tests of the game rules and for the fuzz target.
#pragma once

#include <map>
#include <utility>

#include "server/game/TimerService.h"

namespace server {

class ManualTimerService : public TimerService {
public:
    int64_t nowMs() override { return now_; }
    TimerId after(int64_t delayMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    // Moves the clock forward, running every timer that falls due on the way, in time order
    // (timers scheduled by those callbacks included).
    void advance(int64_t ms);
    size_t pending() const { return timers_.size(); }

private:
    int64_t now_ = 1'000'000;
    TimerId next_ = 1;
    std::map<std::pair<int64_t, TimerId>, std::function<void()>> timers_;
};

}  // namespace server
