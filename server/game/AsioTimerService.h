// The game loop's real timers: asio steady timers on the game loop's io_context.
#pragma once

// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>

#include <memory>
#include <unordered_map>

#include "server/game/TimerService.h"

namespace server {

class AsioTimerService : public TimerService {
public:
    explicit AsioTimerService(asio::io_context& context) : context_(context) {}
    ~AsioTimerService() override { cancelAll(); }
    int64_t nowMs() override;
    TimerId after(int64_t delayMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    void cancelAll();

private:
    asio::io_context& context_;
    TimerId next_ = 1;
    std::unordered_map<TimerId, std::shared_ptr<asio::steady_timer>> timers_;
};

}  // namespace server
