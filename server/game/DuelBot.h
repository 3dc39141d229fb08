// The server-side opponent that lets one person play a duel: it answers each question after a
// human-looking pause, right about seven times in ten. It looks like an opponent of the
// player's level: a name of the player's language and a level next to the player's. The server
// still knows it for a bot (a negative id, the duel side's bot flag; it is never stored).
#pragma once

#include <random>
#include <string>

namespace server {

class DuelBot {
public:
    struct Move {
        int delayMs;   // after the question's clock starts
        bool right;
    };
    // A move for a question whose clock runs `questionSeconds`; the pause stays inside the clock.
    static Move plan(std::mt19937& random, int questionSeconds);
    // A first name of the language (1 Vietnamese, else English).
    static std::string name(std::mt19937& random, int languageId);
    // The player's level, one above or one below it, never under 1.
    static int level(std::mt19937& random, int playerLevel);
};

}  // namespace server
