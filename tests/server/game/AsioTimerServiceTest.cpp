#include <gtest/gtest.h>

#include <thread>

#include "server/game/AsioTimerService.h"

// Two timers due together: whichever runs first cancels the other, whose completion is then
// already queued. Before the fix the cancelled one ran as well and used a destroyed duel.
TEST(AsioTimerService, ATimerCancelledAfterItExpiredDoesNotRun) {
    for (int round = 0; round < 20; ++round) {
        asio::io_context io;
        server::AsioTimerService timers(io);
        int runs = 0;
        server::TimerService::TimerId first = 0, second = 0;
        first = timers.after(2, [&] {
            ++runs;
            timers.cancel(second);
        });
        second = timers.after(2, [&] {
            ++runs;
            timers.cancel(first);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // both are due before the loop looks
        io.run();
        EXPECT_EQ(runs, 1) << "round " << round;
    }
}

TEST(AsioTimerService, CancelledTimersNeverRunAndOthersDo) {
    asio::io_context io;
    server::AsioTimerService timers(io);
    std::vector<int> ran;
    auto a = timers.after(1, [&] { ran.push_back(1); });
    timers.after(3, [&] { ran.push_back(2); });
    timers.cancel(a);
    timers.cancel(0);
    io.run();
    EXPECT_EQ(ran, std::vector<int>{2});
}
