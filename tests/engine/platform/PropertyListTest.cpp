/*
 * Checks the property-list reader and writer, first on text in memory and then through FileUtils
 * on real files. Most cases wrap a fragment in a plist document, parse it, and look at the
 * resulting Value and the error text together. A good document gives a value and no error, while a
 * bad one gives a null value and a reason. At the file level the reason goes to the log and the
 * caller gets an empty container.
 */
#include "engine/platform/PropertyList.h"

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/support/EngineTestSupport.h"

using namespace engine;

namespace {

// The parser takes a pointer and a length and reports through two output arguments. Its return
// value is ignored here, so tests judge by the value, which stays null on failure, and by the
// reason, copied out when the caller asks for it.
Value parse(const std::string& text, std::string* error = nullptr) {
    Value out;
    std::string reason;
    PropertyList::parse(text.data(), text.size(), out, reason);
    if (error) {
        *error = reason;
    }
    return out;
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A depth of 2 gives <array><array></array></array>, which is well formed, so nothing but the
// nesting can make the parser refuse it.
std::string deeplyNested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<array>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text;
}

}  // namespace

TEST(PropertyListTest, NestedValuesWithSpecialTextSurviveARoundTrip) {
    // 0.1 has no exact binary form, so it compares equal afterwards only if enough digits are
    // written.
    ValueMap inner{{"level", Value(7)}, {"ratio", Value(0.1)}, {"on", Value(true)}, {"off", Value(false)}};
    // These strings hold what plain XML text would lose: markup characters, a bell character that
    // XML 1.0 forbids, and a carriage return that XML parsers turn into a newline unless it is
    // escaped.
    ValueVector phrases{Value("Xin chào"), Value("Tôi & bạn <3"), Value("\"quoted\" 'single'"),
                        Value("tab\tand\nnewline"), Value("bell\x07 and cr\r"), Value("😀 ελληνικά")};
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    ValueMap root{{"inner", Value(inner)},
                  {"phrases", Value(phrases)},
                  {"empty array", Value(ValueVector{})},
                  {"empty dict", Value(ValueMap{})},
                  {"<key & more>", Value("")},
                  {"negative", Value(-2147483647 - 1)},
                  {"nested", Value(ValueVector{Value(ValueVector{Value(ValueMap{{"deep", Value(1)}})})})}};

    const std::string text = PropertyList::serialize(Value(root));
    std::string error;
    const Value back = parse(text, &error);
    EXPECT_EQ(error, "");
    // The whole tree is compared at once, so types count as well as contents, and empty containers
    // must come back as containers.
    EXPECT_EQ(back, Value(root)) << text;
}

TEST(PropertyListTest, ReadsTheElementsOfHandWrittenFiles) {
    const Value value = parse(plist(R"(
        <array>
            <string>a&amp;b &#x263A; &lt;</string>
            <integer> 12 </integer>
            <real>2.5</real>
            <real>1e3</real>
            <true/>
            <string/>
            <dict/>
            <date>2024-01-01T00:00:00Z</date>
        </array>)"));
    ASSERT_EQ(value.getType(), Value::Type::VECTOR);
    const ValueVector& items = value.asValueVector();
    // The size is asserted before indexing, since a shorter vector would make the accesses below
    // undefined.
    ASSERT_EQ(items.size(), 8u);
    // The numeric reference &#x263A; must arrive as the three UTF-8 bytes E2 98 BA, next to the
    // decoded named entities.
    EXPECT_EQ(items[0].asString(), "a&b \xE2\x98\xBA <");
    EXPECT_EQ(items[1].asInt(), 12);
    EXPECT_DOUBLE_EQ(items[2].asDouble(), 2.5);
    EXPECT_DOUBLE_EQ(items[3].asDouble(), 1000.0);
    EXPECT_TRUE(items[4].asBool());
    EXPECT_EQ(items[5], Value(""));
    EXPECT_EQ(items[6], Value(ValueMap{}));
    // A date has no type of its own here and is kept as its text.
    EXPECT_EQ(items[7].asString(), "2024-01-01T00:00:00Z");
}

TEST(PropertyListTest, MalformedDocumentsGiveNothingAndSayWhy) {
    // The cut at 30 characters falls inside the XML declaration, which is 38 characters long, so
    // that case ends before any element starts.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty input", ""},
        {"not XML", "just some text"},
        {"no plist element", "<dict><key>a</key><string>b</string></dict>"},
        {"empty plist", plist("")},
        {"unclosed element", "<plist><dict><key>a</key><string>b</string>"},
        {"mismatched tags", plist("<array><string>x</array></string>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><string>a</string></dict>")},
        {"unknown element", plist("<array><thing/></array>")},
        {"bad integer", plist("<array><integer>12abc</integer></array>")},
        {"integer beyond 64 bits", plist("<array><integer>99999999999999999999999</integer></array>")},
        {"bad real", plist("<array><real>x</real></array>")},
        {"truncated half way", plist("<dict><key>a</key><string>b</string></dict>").substr(0, 30)},
        {"nested too deeply", plist(deeplyNested(1000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const Value value = parse(c.text, &error);
        EXPECT_TRUE(value.isNull());
        EXPECT_FALSE(error.empty());
    }
    // Depth up to the limit is fine.
    EXPECT_FALSE(parse(plist(deeplyNested(PropertyList::MAX_DEPTH))).isNull());
}

TEST(PropertyListTest, FileUtilsLogsAMalformedFileAndGivesAnEmptyResult) {
    enginetest::LogCapture log;
    enginetest::TempDir dir;
    FileUtils& files = FileUtils::shared();
    // The text is written as it stands, without being checked, so the fault comes to light when
    // the file is read.
    ASSERT_TRUE(files.writeStringToFile(plist("<dict><key>a</key></dict>"), dir.path() + "bad.plist"));
    EXPECT_TRUE(files.getValueMapFromFile(dir.path() + "bad.plist").empty());
    EXPECT_TRUE(log.contains("malformed property list"));
    EXPECT_TRUE(log.contains("bad.plist"));

    // The right kind at the top is part of the contract too.
    ASSERT_TRUE(files.writeValueMapToFile({{"a", Value(1)}}, dir.path() + "map.plist"));
    // A well-formed file with a dictionary at the top gives an empty vector rather than a
    // converted one.
    EXPECT_TRUE(files.getValueVectorFromFile(dir.path() + "map.plist").empty());
    EXPECT_EQ(files.getValueMapFromFile(dir.path() + "map.plist").at("a").asInt(), 1);

    ValueVector phrases{Value("Hello"), Value("Good game!")};
    ASSERT_TRUE(files.writeValueVectorToFile(phrases, dir.path() + "2.plist"));
    EXPECT_EQ(files.getValueVectorFromFile(dir.path() + "2.plist"), phrases);
}
