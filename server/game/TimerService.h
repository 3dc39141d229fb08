// Timers of the game rules, behind an interface so that tests drive the clock by hand. All
// callbacks run on the game loop's thread, never at the same time as a request.
#pragma once

#include <cstdint>
#include <functional>

namespace server {

class TimerService {
public:
    using TimerId = uint64_t;
    virtual ~TimerService() = default;
    // Milliseconds on a monotonic clock.
    virtual int64_t nowMs() = 0;
    // Runs `callback` once after `delayMs`; the id cancels it. Ids are never 0.
    virtual TimerId after(int64_t delayMs, std::function<void()> callback) = 0;
    // Cancelling an id that already ran, or 0, does nothing.
    virtual void cancel(TimerId id) = 0;
};

}  // namespace server
