// The number and name formats every screen shares.
#include <gtest/gtest.h>

#include "base/widget/TextFormat.h"

TEST(TextFormat, CoinsPutADotBetweenGroupsOfThreeDigits) {
    const struct {
        long amount;
        const char* shown;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1.000"}, {12345678, "12.345.678"}, {1234567890, "1.234.567.890"}};
    for (const auto& c : cases)
        EXPECT_EQ(textformat::coins(c.amount), c.shown) << c.amount;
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
