/*
 * Pins down the helpers that message texts are built and read with: splitting and joining on a
 * separator, lenient number parsing, and escaping of typed text.
 */
#include "msocket/MessageText.h"

#include <gtest/gtest.h>

using namespace msocket;

// A separator ends a piece rather than starting one, so a trailing one adds nothing and empty text
// gives no pieces, while a lone separator gives one empty piece.
TEST(MessageTextTest, SplitFollowsStreamReadRules) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {}},
        {"a\x01" "b", {"a", "b"}},
        {"a\x01\x01" "b", {"a", "", "b"}},
        {"a\x01", {"a"}},
        {"\x01" "a", {"", "a"}},
        {"\x01", {""}},
        {"abc", {"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.text, SEP_FIELD), c.pieces) << "text of size " << c.text.size();
    }
}

TEST(MessageTextTest, NumbersReadAsAtoi) {
    struct Case {
        std::string text;
        int value;
    } cases[] = {
        {"42", 42}, {"  -7x", -7}, {"+3", 3}, {"", 0}, {"abc", 0}, {"12abc", 12},
        {"\t\n 9", 9}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
        {"- 5", 0}, {"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toInt(c.text), c.value) << c.text;
        // toLong is held to the same int limits: 99999999999 must give 2147483647 from both.
        EXPECT_EQ(toLong(c.text), c.value) << c.text;
    }
    EXPECT_TRUE(toFlag("1"));
    EXPECT_FALSE(toFlag("2"));
    EXPECT_FALSE(toFlag(""));
}

TEST(MessageTextTest, JoinIsTheInverseOfSplitForNonEmptyLastField) {
    // With an empty last field the round trip fails: {"a", ""} joins to "a\x01", which splits back
    // to {"a"}.
    const std::vector<std::string> fields{"62", "", "x y"};
    EXPECT_EQ(split(join(fields, SEP_FIELD), SEP_FIELD), fields);
}

TEST(MessageTextTest, UserTextCannotBreakTheEnvelope) {
    EXPECT_EQ(escapeUserText("say \"hi\" \\o/"), "say \\\"hi\\\" \\\\o/");
    // Control characters such as newline and 0x1f are dropped, but 0x7f stays, as do 0x01 to 0x04
    // in the next check.
    EXPECT_EQ(escapeUserText(std::string("a\nb\tc\x1f" "d\x7f", 8)), "abcd\x7f");
    EXPECT_EQ(escapeUserText(std::string("\x01\x02\x03\x04", 4)), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(escapeUserText(std::string("x\0y", 3)), "xy");
    EXPECT_EQ(escapeUserText("Việt Nam"), "Việt Nam");
}
