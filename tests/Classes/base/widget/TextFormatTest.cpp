// The number and name formats of the menus: coins with a dot between groups of three digits, the
// level caption, the mission's time limit and shortened names.
#include <gtest/gtest.h>

#include <climits>

#include "base/widget/TextFormat.h"

TEST(TextFormat, CoinsGroupThreeDigitsWithDots) {
    const std::pair<long, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {1234567, "1.234.567"},
        {12345678, "12.345.678"},
        {-25000, "-25.000"},
        {-999, "-999"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(textformat::coins(amount), text) << amount;
    // The most negative amount keeps all its digits.
    EXPECT_EQ(textformat::coins(LONG_MIN), "-9.223.372.036.854.775.808");
    // English groups with commas.
    EXPECT_EQ(textformat::coins(1234567, ","), "1,234,567");
    EXPECT_EQ(textformat::coins(-2000, ","), "-2,000");
}

TEST(TextFormat, MissionTime) {
    const std::pair<int, const char*> times[] = {
        {90, "00:01:30"}, {0, "00:00:00"}, {5, "00:00:05"}, {600, "00:10:00"}, {-3, "00:00:00"},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(textformat::missionTime(seconds), text) << seconds;
}

TEST(TextFormat, ShortNamesCutWholeCharactersAndEndInAnEllipsis) {
    const struct {
        const char* name;
        size_t limit;
        const char* shown;
    } cases[] = {
        {"Ann", 13, "Ann"},
        {"Thirteen char", 13, "Thirteen char"},               // exactly the limit
        {"Bartholomew Maximilian", 13, "Bartholomew\u2026"},  // the space before the cut goes
        {"Nguyễn Thị Minh Khai", 8, "Nguyễn\u2026"},          // two- and three-byte letters
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80\u2026"},  // emoji
        {"ab\xC3", 13, "ab"},  // a cut-off letter is dropped
        {"abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textformat::shortName(c.name, c.limit), c.shown) << c.name;
}
