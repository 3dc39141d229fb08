// Keeps a repeated log line (a refused connection, a failing accept, a closed stalled
// connection) to one line per interval, so an attack or a full descriptor table cannot flood the
// log. Not thread-safe: each thread that logs keeps its own.
#pragma once

#include <chrono>

namespace server {

class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogThrottle(Clock::duration interval = std::chrono::seconds(10)) : interval_(interval) {}

    // True when a line may be written at `now`; `held` is then how many occurrences since the
    // last written line were not logged. False counts the occurrence as held back.
    bool allow(Clock::time_point now, long& held) {
        if (written_ && now - lastLine_ < interval_) {
            ++held_;
            return false;
        }
        written_ = true;
        lastLine_ = now;
        held = held_;
        held_ = 0;
        return true;
    }

private:
    Clock::duration interval_;
    Clock::time_point lastLine_{};
    bool written_ = false;
    long held_ = 0;
};

}  // namespace server
