/*
 * Feeds a table of texts to urlEncode and compares each result with its exact encoded form;
 * escaping works per byte, so ầ becomes the three escapes %E1%BA%A7.
 */
#include <gtest/gtest.h>

#include "engine/network/UrlEncode.h"

TEST(UrlEncode, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
    // std::string fields carry their own length, so the case with an embedded zero byte keeps both
    // its bytes.
    struct Case {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"abcXYZ019-_.~", "abcXYZ019-_.~"},
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"linh@sandbox.test", "linh%40sandbox.test"},
        {"http://127.0.0.1:9/cb?x=1", "http%3A%2F%2F127.0.0.1%3A9%2Fcb%3Fx%3D1"},
        {"Trần 🎉", "Tr%E1%BA%A7n%20%F0%9F%8E%89"},
        {std::string("\0\xff", 2), "%00%FF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::urlEncode(c.text), c.encoded) << c.text;
}
