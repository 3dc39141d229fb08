#include "server/game/DuelBot.h"

#include <algorithm>
#include <cmath>

namespace server {

DuelBot::Move DuelBot::plan(std::mt19937& random, int questionSeconds) {
    // Reading and thinking take a couple of seconds; a hard question longer.
    std::lognormal_distribution<double> thinking(std::log(3000.0), 0.45);
    int limit = std::max(500, questionSeconds * 1000 - 300);
    // A one-second clock leaves less than the usual shortest pause.
    int delay = std::clamp(static_cast<int>(thinking(random)), std::min(800, limit), limit);
    std::bernoulli_distribution right(0.7);
    return {delay, right(random)};
}

}  // namespace server
