/*
 * Drives the shared key-value store through set, flush and reload on a file in a temporary
 * writable directory. Setters change memory, flush writes the file, and reload drops memory and
 * reads the file again, so a reload after a flush proves that a value came from disk. Other tests
 * put damaged or leftover files in place, or none, and watch what reload yields and logs.
 */
#include "engine/platform/UserDefault.h"

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/support/EngineTestSupport.h"

using engine::FileUtils;
using engine::UserDefault;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWritable = FileUtils::shared().getWritablePath();
        FileUtils::shared().setWritablePath(dir.path());
        // The reload must follow the path change: it drops what an earlier test left in memory and
        // looks for the store in the new, empty folder.
        store.reload();
    }
    void TearDown() override {
        FileUtils::shared().setWritablePath(savedWritable);
        // Reloading after the old path is back keeps this test's values from leaking into later
        // users of the shared store.
        store.reload();
    }
    std::string storePath() const { return dir.path() + UserDefault::FILE_NAME; }

    UserDefault& store = UserDefault::shared();
    enginetest::TempDir dir;
    std::string savedWritable;
    enginetest::LogCapture log;
};

}  // namespace

TEST_F(UserDefaultTest, ValuesHaveDefaultsAndSurviveAFlushAndReload) {
    EXPECT_EQ(store.getIntegerForKey("lang_id", -1), -1);
    EXPECT_TRUE(store.getBoolForKey("sfx_enable", true));
    EXPECT_EQ(store.getStringForKey("fb_name", "nobody"), "nobody");

    store.setIntegerForKey("lang_id", 3);
    store.setIntegerForKey("highscore", -250);
    store.setBoolForKey("sfx_enable", false);
    store.setStringForKey("fb_name", "Lê Văn <A&B>");
    // A stored empty string is a value of its own; the later read must return it and not the
    // default.
    store.setStringForKey("empty", "");
    ASSERT_TRUE(store.flush());

    store.setIntegerForKey("lang_id", 9);  // not flushed: gone after the reload
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("lang_id", -1), 3);
    EXPECT_EQ(store.getIntegerForKey("highscore"), -250);
    EXPECT_FALSE(store.getBoolForKey("sfx_enable", true));
    EXPECT_EQ(store.getStringForKey("fb_name"), "Lê Văn <A&B>");
    EXPECT_EQ(store.getStringForKey("empty", "default"), "");
    EXPECT_FALSE(log.contains("unreadable"));

    // The file is a property-list dictionary of the values.
    const engine::ValueMap onDisk = FileUtils::shared().getValueMapFromFile(storePath());
    EXPECT_EQ(onDisk.at("lang_id").asInt(), 3);
    // The flag keeps its boolean type on disk instead of turning into a number or text.
    EXPECT_EQ(onDisk.at("sfx_enable").getType(), engine::Value::Type::BOOLEAN);
}

TEST_F(UserDefaultTest, ACrashBetweenWriteAndRenameKeepsTheOldStore) {
    store.setIntegerForKey("last_login", 2);
    store.setStringForKey("fb_id", "1001");
    ASSERT_TRUE(store.flush());
    // The flushed bytes are kept so that a realistic half can be cut from them.
    const std::string good = FileUtils::shared().getStringFromFile(storePath());

    // What an interrupted flush leaves: a half-written temporary beside the good store.
    const std::string next = good.substr(0, good.size() / 2);
    // The partial text goes under a longer name beside the store, so the store itself stays whole
    // and reload has to ignore the neighbour.
    ASSERT_TRUE(FileUtils::shared().writeStringToFile(next, storePath() + ".4242.0.tmp"));

    store.reload();
    EXPECT_EQ(store.getIntegerForKey("last_login"), 2);
    EXPECT_EQ(store.getStringForKey("fb_id"), "1001");
    EXPECT_FALSE(log.contains("unreadable"));
}

TEST_F(UserDefaultTest, ACorruptStoreIsLoggedReadAsEmptyAndKeptUntilTheNextFlush) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty file", ""},
        {"cut off", "<?xml version=\"1.0\"?><plist><dict><key>lang_id</key><integer>3"},
        {"not a dictionary", "<plist><array><integer>1</integer></array></plist>"},
        {"garbage", "\x01\x02\x03 binary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FileUtils::shared().writeStringToFile(c.content, storePath()));
        store.reload();
        EXPECT_TRUE(log.contains("unreadable"));
        // The cut-off case contains lang_id with the value 3, so getting -1 shows that nothing is
        // salvaged from a damaged file.
        EXPECT_EQ(store.getIntegerForKey("lang_id", -1), -1);
        // Setting a value changes memory alone; the next check finds the damaged bytes still on
        // disk, where they stay until flush replaces them.
        store.setIntegerForKey("lang_id", 5);
        EXPECT_EQ(FileUtils::shared().getStringFromFile(storePath()), c.content) << "touched before a flush";
        ASSERT_TRUE(store.flush());
        // Without this reload the check below could be answered from memory and would say nothing
        // about the repaired file.
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("lang_id", -1), 5);
    }
}

TEST_F(UserDefaultTest, AMissingStoreIsSilentlyEmpty) {
    // With no default given, a missing integer reads as 0.
    EXPECT_EQ(store.getIntegerForKey("reward_like_sent_flag"), 0);
    EXPECT_FALSE(log.contains("unreadable"));
    EXPECT_FALSE(FileUtils::shared().isFileExist(storePath())) << "reading alone does not create the file";
}
