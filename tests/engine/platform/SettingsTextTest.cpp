/*
 * Parses one text holding each kind of line, then compares number, key, value and the equals flag
 * of each entry returned. Comments and blank lines yield no entry.
 */
#include "engine/platform/SettingsText.h"

#include <gtest/gtest.h>

TEST(SettingsText, ReadsKeyValueLinesAndKeepsMalformedOnesForTheCaller) {
    const std::string text =
        "# a comment\n"
        "host = 127.0.0.1\r\n"
        "\n"
        "   \t\n"
        "port=6868\n"
        "no equals here\n"
        "url = http://a/b?c=d\n"
        "empty =\n"
        "  # indented comment";
    const auto settings = engine::parseSettingsText(text);
    struct Expected {
        int number;
        const char* key;
        const char* value;
        bool hasEquals;
    } expected[] = {
        {2, "host", "127.0.0.1", true},     {5, "port", "6868", true},
        {6, "no equals here", "", false},   {7, "url", "http://a/b?c=d", true},
        {8, "empty", "", true},
    };
    // Equal sizes are required before the loop indexes both lists.
    ASSERT_EQ(settings.size(), std::size(expected));
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(settings[i].number, expected[i].number) << i;
        EXPECT_EQ(settings[i].key, expected[i].key) << i;
        EXPECT_EQ(settings[i].value, expected[i].value) << i;
        EXPECT_EQ(settings[i].hasEquals, expected[i].hasEquals) << i;
    }
    EXPECT_TRUE(engine::parseSettingsText("").empty());
}
