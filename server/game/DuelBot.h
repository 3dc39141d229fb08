// The server-side opponent that lets one person play a duel: it answers each question after a
// human-looking pause, right about seven times in ten.
#pragma once

#include <random>

namespace server {

class DuelBot {
public:
    struct Move {
        int delayMs;   // after the question's clock starts
        bool right;
    };
    // A move for a question whose clock runs `questionSeconds`; the pause stays inside the clock.
    static Move plan(std::mt19937& random, int questionSeconds);
};

}  // namespace server
