/*
 * Checks how texts are parsed from key and value lines and how a lookup chooses its file and
 * caches the result. The cache is shared by the whole process, so the fixture purges it before and
 * after each of its tests. A lookup with an empty cache reads a file chosen by the user's current
 * language; later lookups are answered from the cache until it is purged. Tests therefore write
 * their files and set the language first, then look up a key.
 */
#include "ContentFixture.h"

#include "data/LocalizedString.h"

#include <map>

using content_test::ContentFixture;
using content_test::writeFile;

namespace {

class LocalizedStringTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        PurgeLocalizedStringCache();
    }
    void TearDown() override {
        PurgeLocalizedStringCache();
        ContentFixture::TearDown();
    }
};

}  // namespace

TEST(LocalizedTextFormat, LinesFollowTheKeyEqualsValueRules) {
    struct Case {
        const char* name;
        std::string line;
        const char* key;  // null: the line yields no entry
        // Some results are less obvious. A space before the semicolon leaves the closing quote in
        // the value, and a carriage return at the end leaves the quote, the semicolon and itself
        // there. The web address yields no entry although its "//" stands inside quotes. A
        // backslash followed by n becomes a real line break, and the %d is passed on as it is.
        const char* value;
    } cases[] = {
        {"usual", "\"PLAYING_READY\" = \"Ready?\";", "PLAYING_READY", "Ready?"},
        {"line break", "\"HOME_BUTTON_LIKE\" = \"Like\\nit\";", "HOME_BUTTON_LIKE", "Like\nit"},
        {"no spaces", "\"KEY\"=\"value\";", "KEY", "value"},
        {"tabs and spaces", "\t \"KEY\" =   \"value\" ;\t", "KEY", "value\" "},
        {"equals in value", "\"KEY\" = \"a = b\";", "KEY", "a = b"},
        {"web address", "\"URL\" = \"http://example.org\";", nullptr, nullptr},
        {"block comment", "/* \"KEY\" = \"value\"; */", nullptr, nullptr},
        {"no equals sign", "\"KEY\" \"value\";", nullptr, nullptr},
        {"carriage return stays", "\"KEY\" = \"value\";\r", "KEY", "value\";\r"},
        {"empty value", "\"KEY\" = \"\";", "KEY", ""},
        {"format", "\"Q\" = \"Question %d\";", "Q", "Question %d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> entries;
        localized::parseLocalizedText(c.line, entries);
        if (!c.key) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.begin()->first, c.key);
        EXPECT_EQ(entries.begin()->second, c.value);
    }
}

TEST_F(LocalizedStringTest, UnknownAndEmptyKeysShowAsThemselves) {
    writeFile(resources / "1.localized", "\"A\" = \"Alpha\";\n\"EMPTY\" = \"\";\n");
    EXPECT_EQ(LocalizedString("A"), "Alpha");
    EXPECT_EQ(LocalizedString("MISSING"), "MISSING");
    // The parser does store an entry with an empty value; it is the lookup that shows the key in
    // its place.
    EXPECT_EQ(LocalizedString("EMPTY"), "EMPTY");
}

TEST_F(LocalizedStringTest, FirstEntryWinsInTheCacheButTheFirstLookupSeesTheLast) {
    writeFile(resources / "1.localized", "\"A\" = \"first\";\n\"A\" = \"second\";\n");
    // The two calls are the same and differ only in the state of the cache: the first one fills
    // it, the second one reads it.
    EXPECT_EQ(LocalizedString("A"), "second");  // the value met last while the cache was built
    EXPECT_EQ(LocalizedString("A"), "first");   // the cache keeps the first entry
}

TEST_F(LocalizedStringTest, TheFileComesFromTheWritableDirectoryThenTheResources) {
    struct Case {
        const char* name;
        int lang;
        bool writableFile, resourceFile;
        const char* expected;
    } cases[] = {
        {"downloaded texts first", 7, true, true, "downloaded"},
        {"resource of the language", 7, false, true, "resource"},
        {"default for language 1", 1, false, false, "default one"},
        {"default for any other language", 7, false, false, "default two"},
    };
    // This file stays in place for all cases, so the first two also prove that it is not taken
    // while a file of the language itself exists.
    writeFile(resources / "2.localized", "\"T\" = \"default two\";\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the files of the one before. Removing a file that does not
        // exist is no error here.
        std::filesystem::remove(writable / "7.localized");
        std::filesystem::remove(resources / "7.localized");
        std::filesystem::remove(resources / "1.localized");
        if (c.writableFile)
            writeFile(writable / "7.localized", "\"T\" = \"downloaded\";\n");
        if (c.resourceFile)
            writeFile(resources / "7.localized", "\"T\" = \"resource\";\n");
        if (c.lang == 1)
            writeFile(resources / "1.localized", "\"T\" = \"default one\";\n");
        qozuser::UserData::shared()->langId = c.lang;
        // Needed after the language and the files have changed; otherwise the lookup would return
        // the text cached by the previous case.
        PurgeLocalizedStringCache();
        EXPECT_EQ(LocalizedString("T"), c.expected);
    }
}

TEST_F(LocalizedStringTest, AKeptFileOfThreeHundredMegabytesIsDroppedUnread) {
    // Kept from before downloads had a limit; sparse, so the test writes nothing to disk.
    writeFile(resources / "7.localized", "\"T\" = \"resource\";\n");
    writeFile(writable / "7.localized", "\"T\" = \"downloaded\";\n");
    // The file still begins with a valid entry, so reading it would give "downloaded". The lookup
    // must fall through to the resource in the same call and delete the file. The limit in the
    // message, 4194304 bytes, is 4 MiB.
    std::filesystem::resize_file(writable / "7.localized", 300u << 20);
    qozuser::UserData::shared()->langId = 7;
    EXPECT_EQ(LocalizedString("T"), "resource");
    EXPECT_FALSE(std::filesystem::exists(writable / "7.localized"));
    EXPECT_TRUE(logged("7.localized is larger than 4194304 bytes; dropped, to be downloaded again"));
}

TEST_F(LocalizedStringTest, NoFileLeavesTheCacheEmptySoTheNextLookupTriesAgain) {
    qozuser::UserData::shared()->langId = 1;
    // There is no purge between the two lookups. The first finds no file and leaves the cache
    // empty, which makes the second one read again.
    EXPECT_EQ(LocalizedString("T"), "T");
    writeFile(resources / "1.localized", "\"T\" = \"now there\";\n");
    EXPECT_EQ(LocalizedString("T"), "now there");
}

TEST_F(LocalizedStringTest, PurgeAndALanguageChangeReadTheNewLanguage) {
    writeFile(writable / "1.localized", "\"T\" = \"Xin chào\";\n");
    writeFile(writable / "2.localized", "\"T\" = \"Hello\";\n");
    EXPECT_EQ(LocalizedString("T"), "Xin chào");
    qozuser::UserData::shared()->langId = 2;
    EXPECT_EQ(LocalizedString("T"), "Xin chào");  // a language change alone does not reload
    // Code that switches the language has to purge the cache as well, after setting the new id, or
    // the old texts stay on show.
    PurgeLocalizedStringCache();
    EXPECT_EQ(LocalizedString("T"), "Hello");
}
