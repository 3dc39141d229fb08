/*
 * Turns each answer into experience and a streak count, then derives the grade from the experience
 * alone, one grade per 100 points. The single instance carries this state from question to
 * question until reset().
 */
#include "data/LevelHelper.h"

#include "engine/base/Log.h"

namespace helper {

LevelHelper* LevelHelper::shared() {
    static LevelHelper* instance = new LevelHelper();
    return instance;
}

void LevelHelper::reset() {
    level = MIN_LEVEL;
    exp = 0;
    combo = 0;
}

int LevelHelper::getLevel() {
    if (level > MAX_LEVEL) {
        level = MAX_LEVEL;
    }
    return level;
}

void LevelHelper::caculateLevel(bool correct, int remainingSeconds) {
    if (correct) {
        exp += 12 * remainingSeconds;
        // An answer that ends a streak of the other kind only brings combo back to 0; counting
        // starts with the next one. The third right answer in a row makes combo 3 and adds 27.
        combo = combo < 0 ? 0 : combo + 1;
        if (combo > 1) {
            exp += combo * combo * combo;
        }
    } else {
        exp += 5 * remainingSeconds - 50;
        combo = combo > 0 ? 0 : combo - 1;
        if (combo <= -2) {
            // combo is negative here, so subtracting its cube adds |combo|^3 to the experience.
            exp -= combo * combo * combo;
        }
        if (exp < 0) {
            exp = 0;
        }
    }
    const int grade = exp / 100;
    if (grade > MAX_LEVEL - 1) {
        level = MAX_LEVEL;
    } else if (grade < MIN_LEVEL) {
        level = MIN_LEVEL;
    } else {
        level = static_cast<int8_t>(grade);
    }
    engine::log("PLAYER EXP : %d at LEVEL: %d COMBO: %d", exp, static_cast<int>(level), combo);
}

}  // namespace helper
