/*
 * Draws the bot's side of a duel at random, from the generator the caller passes in: when and
 * whether rightly it answers, its name and its level.
 */
#include "server/game/DuelBot.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace server {

DuelBot::Move DuelBot::plan(std::mt19937& random, int questionSeconds) {
    // Reading and thinking take a couple of seconds; a hard question longer.
    std::lognormal_distribution<double> thinking(std::log(3000.0), 0.45);
    // The pause ends 300 ms before the clock: 9700 ms for a 10-second question. With one second
    // the limit is 700, which then serves as both clamp bounds.
    int limit = std::max(500, questionSeconds * 1000 - 300);
    // A one-second clock leaves less than the usual shortest pause.
    int delay = std::clamp(static_cast<int>(thinking(random)), std::min(800, limit), limit);
    std::bernoulli_distribution right(0.7);
    return {delay, right(random)};
}

std::string DuelBot::name(std::mt19937& random, int languageId) {
    static const char* const VIETNAMESE[] = {"Minh Anh", "Quốc Bảo", "Thu Trang", "Gia Huy", "Ngọc Lan",
                                             "Đức Thắng", "Hải Yến", "Tuấn Kiệt", "Bảo Châu", "Phương Linh"};
    static const char* const ENGLISH[] = {"Alex", "Jordan", "Emma", "Oliver", "Sophie",
                                          "Lucas", "Grace", "Noah", "Chloe", "Ethan"};
    const auto& names = languageId == 1 ? VIETNAMESE : ENGLISH;
    std::uniform_int_distribution<size_t> pick(0, std::size(names) - 1);
    return names[pick(random)];
}

int DuelBot::level(std::mt19937& random, int playerLevel) {
    std::uniform_int_distribution<int> step(-1, 1);
    // The inner max lifts a player level below 1 before the step; the outer one catches 1 - 1 = 0.
    return std::max(1, std::max(1, playerLevel) + step(random));
}

}  // namespace server
