// The question grade (1 to 15) of offline practice, which follows the player's recent answers:
// fast right answers and streaks raise it, slow or wrong answers lower it.
#pragma once

#include <cstdint>

namespace helper {

class LevelHelper {
public:
    static constexpr int MIN_LEVEL = 1;
    static constexpr int MAX_LEVEL = 15;

    static LevelHelper* shared();

    void reset();
    int getLevel();
    // Called once per answered question with the seconds left on the 10-second clock.
    void caculateLevel(bool correct, int remainingSeconds);

    int getExp() const { return exp; }
    int getCombo() const { return combo; }

private:
    int8_t level = MIN_LEVEL;
    int exp = 0;
    // Positive: right answers in a row; negative: wrong answers in a row.
    int combo = 0;
};

}  // namespace helper
