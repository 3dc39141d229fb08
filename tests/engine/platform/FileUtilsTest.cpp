/*
 * Exercises the process-wide FileUtils on real files in two temporary folders, one used as the
 * writable directory and one as the resource root. Relative names resolve through the writable
 * directory and then the search paths, while the writes here take full paths, so tests write by
 * path and read back by name or path. The fixture installs its folders before each test and puts
 * the old settings back afterwards. Failures show up as false or an empty result, and the tests
 * look for the matching log lines.
 */
#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/support/EngineTestSupport.h"

using engine::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old settings must be read before the setters below replace them, because the object
        // is shared and outlives this fixture.
        saved = files.getSearchPaths();
        savedRoot = files.getResourceRoot();
        savedWritable = files.getWritablePath();
        files.setWritablePath(writable.path());
        files.setResourceRoot(resources.path());
    }
    void TearDown() override {
        files.setSearchPaths(saved);
        files.setResourceRoot(savedRoot);
        files.setWritablePath(savedWritable);
    }
    // The parent folders are made first because writeStringToFile fails when the folder is absent.
    // A failed ASSERT here leaves this helper, not the test that called it.
    void put(const std::string& fullPath, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(fullPath).parent_path());
        ASSERT_TRUE(files.writeStringToFile(content, fullPath));
    }
    std::vector<std::string> namesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator promises no order, so the names are sorted to compare equal with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    FileUtils& files = FileUtils::shared();
    // As fixture members these folders exist before SetUp uses their paths and go away after
    // TearDown has pointed the shared object elsewhere.
    enginetest::TempDir writable, resources;
    std::vector<std::string> saved;
    std::string savedRoot, savedWritable;
    enginetest::LogCapture log;
};

}  // namespace

TEST_F(FileUtilsTest, LooksInTheWritableDirectoryFirstThenTheSearchPathsInOrder) {
    files.setSearchPaths({"res", "sound"});
    // The true argument puts the new path in front of the existing ones, and the stored form gains
    // a trailing slash.
    files.addSearchPath("res/hd", true);
    EXPECT_EQ(files.getSearchPaths(), (std::vector<std::string>{"res/hd/", "res/", "sound/"}));

    put(resources.path() + "res/a.png", "res");
    put(resources.path() + "sound/a.png", "sound");
    put(resources.path() + "sound/click.mp3", "click");
    // res/hd/ is searched first but holds no a.png yet, so the lookup falls through to res/ and
    // stops before sound/.
    EXPECT_EQ(files.fullPathForFilename("a.png"), resources.path() + "res/a.png");
    EXPECT_EQ(files.fullPathForFilename("click.mp3"), resources.path() + "sound/click.mp3");
    // The same name was resolved a moment ago, so this also shows that an earlier lookup does not
    // pin the answer once a better match appears.
    put(resources.path() + "res/hd/a.png", "hd");
    EXPECT_EQ(files.getStringFromFile("a.png"), "hd");

    put(writable.path() + "a.png", "downloaded");
    EXPECT_EQ(files.getStringFromFile("a.png"), "downloaded");

    EXPECT_EQ(files.fullPathForFilename("missing.png"), "");
    EXPECT_FALSE(files.isFileExist("missing.png"));
    EXPECT_TRUE(files.isFileExist("click.mp3"));
    // An absolute path comes back unchanged, although the test creates no such file.
    EXPECT_EQ(files.fullPathForFilename("/abs/elsewhere.png"), "/abs/elsewhere.png");
    EXPECT_FALSE(files.isFileExist("res")) << "a folder is not a file";
    // Folders go through the search paths too: "hd" is found below res/.
    EXPECT_TRUE(files.isDirectoryExist("hd"));
}

TEST_F(FileUtilsTest, WritesReplaceWholeFilesAndLeaveNoTemporaryBehind) {
    const std::string path = writable.path() + "1.db";
    // The zero bytes would cut the data short if it were handled as a C string.
    std::vector<unsigned char> binary{0, 1, 2, 0xff, 0, 'x'};
    ASSERT_TRUE(files.writeDataToFile(binary, path));
    EXPECT_EQ(files.getDataFromFile(path), binary);
    // Five bytes replace six, so an overwrite in place without truncation would leave the old 'x'
    // at the end.
    ASSERT_TRUE(files.writeStringToFile("short", path));
    EXPECT_EQ(files.getStringFromFile(path), "short");
    EXPECT_EQ(namesIn(writable.path()), (std::vector<std::string>{"1.db"}));

    EXPECT_FALSE(files.writeStringToFile("x", writable.path() + "no/such/folder/file"));
    EXPECT_TRUE(log.contains("cannot write"));
    EXPECT_EQ(files.getStringFromFile(writable.path() + "never-written"), "");
}

TEST_F(FileUtilsTest, ReadersNeverSeeAHalfWrittenFile) {
    const std::string path = writable.path() + "lang.pack";
    // Each content is one repeated letter, so a mixture of two writes or a short read equals
    // neither string.
    const std::string first(64 * 1024, 'A'), second(64 * 1024, 'B');
    ASSERT_TRUE(files.writeStringToFile(first, path));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Even rounds write the B content and odd rounds the A content, so every write changes the
        // file, starting from the A content written above.
        for (int i = 0; i < 60; ++i) {
            files.writeStringToFile(i % 2 ? first : second, path);
        }
        done = true;
    });
    int reads = 0;
    // The second condition forces at least one read even if the writer finishes before this loop
    // starts.
    while (!done.load() || reads == 0) {
        const std::string seen = files.getStringFromFile(path);
        ++reads;
        ASSERT_TRUE(seen == first || seen == second) << "read " << seen.size() << " bytes of a mixed or cut file";
    }
    writer.join();
}

TEST_F(FileUtilsTest, CreatesAndRemovesFoldersWithTheirContent) {
    const std::string folder = writable.path() + "facebook-images/2024/";
    ASSERT_TRUE(files.createDirectory(folder));
    put(folder + "1.png", "p");
    EXPECT_TRUE(files.isDirectoryExist(folder));
    EXPECT_TRUE(files.removeFile(folder + "1.png"));
    EXPECT_FALSE(files.removeFile(folder + "1.png"));
    // The folder must hold something again, so that removing its parent proves the removal is
    // recursive.
    put(folder + "2.png", "p");
    EXPECT_TRUE(files.removeDirectory(writable.path() + "facebook-images"));
    EXPECT_FALSE(files.isDirectoryExist(folder));
}

TEST_F(FileUtilsTest, DefaultWritableDirectoryFollowsTheEnvironment) {
    // getenv returns a pointer into the environment, which the calls below change. The text is
    // therefore copied at once, and the pointer serves later just to tell "was unset" from "was
    // empty".
    const char* savedOverride = std::getenv("QUORVANTA_WRITABLE_DIR");
    const std::string keptOverride = savedOverride ? savedOverride : "";
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string keptXdg = savedXdg ? savedXdg : "";

    ::unsetenv("QUORVANTA_WRITABLE_DIR");
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(FileUtils::defaultWritablePath(), "/data/home/quorvanta/");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FileUtils::defaultWritablePath(), std::string(std::getenv("HOME")) + "/.local/share/quorvanta/");
    ::setenv("QUORVANTA_WRITABLE_DIR", "/tmp/qv-override", 1);
    // The override wins over the HOME fallback and is used as given plus a slash, with no
    // application folder appended.
    EXPECT_EQ(FileUtils::defaultWritablePath(), "/tmp/qv-override/");

    savedOverride ? ::setenv("QUORVANTA_WRITABLE_DIR", keptOverride.c_str(), 1) : ::unsetenv("QUORVANTA_WRITABLE_DIR");
    savedXdg ? ::setenv("XDG_DATA_HOME", keptXdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

// Whole-file reads return every byte, whatever the size relative to the read sizes, and read
// on past a reported size of 0 (special files); what cannot be read is empty with a log line.
TEST_F(FileUtilsTest, WholeFileReadsReturnEveryByteOrNothing) {
    // The sizes cover an empty file, one byte, both sides of 4096, and 1048579 bytes, three past a
    // megabyte.
    const size_t sizes[] = {0, 1, 4095, 4096, 4097, (1u << 20) + 3};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // The cast keeps the low eight bits: i = 1 gives 7919 >> 3 = 989, stored as 0xDD.
            // Neighbouring bytes vary and zeros occur among them.
            content[i] = static_cast<char>((i * 7919u) >> 3);
        }
        const std::string path = writable.path() + "blob-" + std::to_string(size);
        ASSERT_TRUE(files.writeStringToFile(content, path));
        EXPECT_EQ(files.getStringFromFile(path), content);
        EXPECT_EQ(files.getDataFromFile(path), std::vector<unsigned char>(content.begin(), content.end()));
    }
    EXPECT_NE(files.getStringFromFile("/proc/self/status").find("Pid:"), std::string::npos);

    // This has to come before the failing reads below, which log this very text.
    EXPECT_FALSE(log.contains("cannot read"));
    // One path does not exist and the other is a folder; both must read as empty.
    const std::string unreadable[] = {writable.path() + "never-written", writable.path()};
    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files.getStringFromFile(path), "");
        EXPECT_TRUE(files.getDataFromFile(path).empty());
        EXPECT_TRUE(log.contains("cannot read " + path));
    }
}
