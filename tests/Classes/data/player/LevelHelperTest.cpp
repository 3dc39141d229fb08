// The practice grade: experience, streaks and the 1..15 clamp.
#include <gtest/gtest.h>

#include <vector>

#include "data/LevelHelper.h"
#include "engine/base/Log.h"

namespace helper {
namespace {

struct Answer {
    bool correct;
    int remainingSeconds;
};

struct LevelCase {
    const char* name;
    std::vector<Answer> answers;
    int exp;
    int combo;
    int level;
};

// Test listings show the case's name instead of its bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelHelperCalculation : public ::testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        LevelHelper::shared()->reset();
    }
    void TearDown() override { engine::setLogToStderr(true); }
};

TEST_P(LevelHelperCalculation, FollowsTheAnswers) {
    auto* helper = LevelHelper::shared();
    for (const Answer& answer : GetParam().answers) {
        helper->caculateLevel(answer.correct, answer.remainingSeconds);
    }
    EXPECT_EQ(helper->getExp(), GetParam().exp);
    EXPECT_EQ(helper->getCombo(), GetParam().combo);
    EXPECT_EQ(helper->getLevel(), GetParam().level);
}

const LevelCase levelCases[] = {
    {"OneFastRight", {{true, 10}}, 120, 1, 1},
    // 120, then 120 + 120 + 2^3.
    {"TwoFastRightInARow", {{true, 10}, {true, 10}}, 248, 2, 2},
    {"ThirdRightAddsTheCube", {{true, 10}, {true, 10}, {true, 10}}, 248 + 120 + 27, 3, 3},
    // A wrong answer with 10 s left costs nothing.
    {"WrongWithTimeLeft", {{true, 10}, {false, 10}}, 120, 0, 1},
    // The first wrong after rights resets the streak; (false, 1) costs 45; the second wrong in a
    // row adds |(-2)^3| back: -45 + 8.
    {"SlowWrongsInARow", {{true, 10}, {true, 10}, {false, 10}, {false, 1}, {false, 1}}, 248 - 45 - 45 + 8, -2, 1},
    {"NeverBelowZero", {{false, 0}, {false, 0}}, 0, -2, 1},
    // Right after a losing run the streak restarts at 0, so the bonus waits for the third right.
    {"RightAfterWrongsRestarts", {{false, 10}, {false, 10}, {true, 10}, {true, 10}}, 8 + 120 + 120, 1, 2},
    {"ClampedAtFifteen", std::vector<Answer>(30, Answer{true, 10}), 219824, 30, 15},
};

INSTANTIATE_TEST_SUITE_P(Answers, LevelHelperCalculation, ::testing::ValuesIn(levelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelHelperResetTest, StartsOverAtLevelOne) {
    engine::setLogToStderr(false);
    auto* helper = LevelHelper::shared();
    for (int i = 0; i < 10; ++i) {
        helper->caculateLevel(true, 10);
    }
    EXPECT_GT(helper->getLevel(), 1);
    helper->reset();
    EXPECT_EQ(helper->getLevel(), 1);
    EXPECT_EQ(helper->getExp(), 0);
    EXPECT_EQ(helper->getCombo(), 0);
    engine::setLogToStderr(true);
}

}  // namespace
}  // namespace helper
