/*
 * Checks Base64 in both directions: known pairs, round trips over all byte values, and damaged
 * text. Decoding has three forms that must agree. One returns the bytes, one fills a string and
 * returns whether the text was whole, and one writes to a caller's buffer sized with
 * maxDecodedSize and returns the byte count.
 */
#include "engine/base/Base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Base64;
using namespace std::string_view_literals;

TEST(Base64, EncodesAndDecodesTheStandardAlphabetWithPadding)
{
    // The bytes fb ef be split into four groups of six bits, each 111110 = 62, which is '+'. In ff
    // fe fd the first two groups are 63, which is '/'.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"}, // the two characters past the letters and digits
        {"\xfb\xef\xbe", "++++"},
        {"Ann,Bo", "QW5uLEJv"},
        {"q1|What?|3|A|B|C|D", "cTF8V2hhdD98M3xBfEJ8Q3xE"},
    };
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(Base64::encode(plain), encoded);
        std::string decoded;
        EXPECT_TRUE(Base64::decode(encoded, decoded));
        EXPECT_EQ(decoded, plain);
    }
}

TEST(Base64, EveryByteValueAndTailLengthRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Dropping 0 to 4 bytes leaves 256 down to 252, so the remainders modulo 3 cover 1, 0 and 2:
    // each kind of padding occurs.
    for (size_t n = 0; n < 5; ++n) {
        std::string encoded = Base64::encode(all.substr(n));
        // The allowed set has no newline, so long output must come as one unbroken line.
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(Base64::decode(encoded), all.substr(n));
    }
}

// Question files keep the readable part of a damaged record; the friend list of a reward request
// is refused when the text is not wholly Base64.
TEST(Base64, DecodingSkipsWhitespaceStopsAtDamageAndTellsWhetherTheTextWasWhole)
{
    // Missing padding is accepted, but a single left-over character is not: it holds six bits, too
    // few for a byte. Thus "QQ" gives "A" while "Q" gives nothing and counts as damaged. Bytes
    // decoded before the damage are kept.
    struct Case {
        std::string_view text;
        std::string decoded;
        bool wellFormed;
    } cases[] = {
        {"QUJD\nREVG", "ABCDEF", true},
        {" QUJD\r\n\tREVG \n", "ABCDEF", true},
        {"QUI=", "AB", true},
        {"QUI", "AB", true},
        {"QQ", "A", true},
        {"QQ=", "A", true},
        {"QQ==\n", "A", true},
        {"/+/+", "\xFF\xEF\xFE", true},
        {"Q", "", false},
        {"QUJDR", "ABC", false},
        {"QUJD*REVG", "ABC", false},
        {"QW5u*EJv", "Ann", false},
        {"QQ==QQ", "A", false},
        {"QUJD-_", "ABC", false}, // the URL-safe alphabet is not this one
        {"QUJD\0REVG"sv, "ABC", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        // Old content must be replaced, even when decoding fails at the first character.
        std::string decoded = "left over from a longer record";
        EXPECT_EQ(Base64::decode(c.text, decoded), c.wellFormed);
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(Base64::decode(c.text), c.decoded);

        // The raw form stays inside the size it promises.
        std::vector<char> buffer(Base64::maxDecodedSize(c.text.size()) + 1, '#');
        // Starts as the wrong answer, so the check below passes only if decode really writes the
        // flag.
        bool whole = !c.wellFormed;
        size_t written = Base64::decode(c.text, buffer.data(), &whole);
        EXPECT_EQ(std::string(buffer.data(), written), c.decoded);
        EXPECT_EQ(whole, c.wellFormed);
        // The one byte past the promised size must still hold its filler, or decode wrote too far.
        EXPECT_EQ(buffer.back(), '#');
    }
}

} // namespace
