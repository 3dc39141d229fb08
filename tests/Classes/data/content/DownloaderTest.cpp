/*
 * Runs the downloader against a local HTTP server and checks what it leaves behind: the file in
 * the writable directory, the event, the arguments of the callback and the log. The fixture serves
 * files from a directory under the test root and records the two download events as "event:name"
 * strings. A typical test writes a file to serve, starts a download and pumps until the callback
 * or the event has arrived, because the outcome is not there when the call returns. The results
 * are compared after that wait. One test leaves downloads aside and checks how the event center
 * passes on its event names.
 */
#include "ContentFixture.h"
#include "ContentServer.h"

#include "GlobalNames.h"
#include "data/ContentConfig.h"
#include "data/Downloader.h"
#include "data/EventCenter.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/image/Image.h"
#include "engine/network/HttpClient.h"

using content_test::ContentFixture;
using content_test::ContentServer;
using content_test::readFile;
using content_test::writeFile;
using qozuser::Downloader;

namespace {

// Holds what the callback delivered. The called flag tells "not answered yet" apart from "answered
// with false", so tests wait on it and not on ok.
struct Result {
    bool called = false;
    bool ok = false;
    std::string fileName;
};

class DownloaderTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        served = root / "served";
        server = std::make_unique<ContentServer>(served);
        server->start();
        auto* dispatcher = engine::Director::shared().getEventDispatcher();
        for (const char* name : {global::EVENT_DOWNLOAD_SUCCEED, global::EVENT_DOWNLOAD_ERROR}) {
            std::string eventName = name;
            // The event name is captured by value because the loop variable is gone when the event
            // fires. The user data is read as a C string, so the poster has to pass a
            // null-terminated file name.
            dispatcher->addCustomEventListener(name, [this, eventName](engine::EventCustom* event) {
                events.push_back(eventName + ":" + static_cast<const char*>(event->getUserData()));
            });
        }
    }

    void TearDown() override {
        // The client goes before the server it talks to, and the base fixture is torn down last,
        // the reverse of the order in SetUp.
        engine::HttpClient::destroyInstance();
        server->stop();
        ContentFixture::TearDown();
    }

    // The callback keeps a reference to result, so the caller's Result must stay alive until the
    // callback has run. Tests therefore pump until called is true before the variable leaves
    // scope.
    void download(const std::string& url, const std::string& name, qozuser::ContentType type, Result& result) {
        Downloader::shared()->downloadUnorder(url, name, type, [&result](bool ok, const std::string& fileName) {
            result = {true, ok, fileName};
        });
    }

    std::filesystem::path served;
    std::unique_ptr<ContentServer> server;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(DownloaderTest, TextIsStoredByteForByteAndReported) {
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {{"words.txt", "hello\r\n\x01\x02 binary\0tail"}, {"empty.txt", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's event list grows over the whole test, so it is emptied for each case. The
        // comparison with a one-element vector below then also proves that no second event was
        // posted.
        events.clear();
        writeFile(served / "files" / c.name, c.body);
        Result result;
        download(server->url(std::string("/files/") + c.name), c.name, qozuser::TEXT, result);
        ASSERT_TRUE(pumpUntil([&] { return result.called; }));
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.fileName, c.name);
        ASSERT_TRUE(std::filesystem::exists(writable / c.name));
        EXPECT_EQ(readFile(writable / c.name), c.body);
        EXPECT_EQ(events, std::vector<std::string>{std::string("event_download_succeed:") + c.name});
    }
    EXPECT_TRUE(logged("Download file by link: " + server->url("/files/words.txt")));
}

// Covers an error answer from a running server and a connection that cannot be made at all. Both
// must end in the same way: ok is false, one error event names the file, and the existing file is
// untouched. The old file is written once, before the loop, so damage done by the first case would
// also show in the second.
TEST_F(DownloaderTest, FailuresReportErrorsAndLeaveTheOldFile) {
    writeFile(writable / "old.txt", "previous");
    struct Case {
        const char* name;
        std::string url;
    } cases[] = {
        {"not found", server->url("/files/absent.txt")},
        {"connection refused", "http://127.0.0.1:" + std::to_string(testing_support::closedPort()) + "/files/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Result result;
        download(c.url, "old.txt", qozuser::TEXT, result);
        ASSERT_TRUE(pumpUntil([&] { return result.called; }));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.fileName, "old.txt");
        EXPECT_EQ(events, std::vector<std::string>{"event_download_error:old.txt"});
        EXPECT_EQ(readFile(writable / "old.txt"), "previous");
    }
}

TEST_F(DownloaderTest, ConcurrentDownloadsEachCallTheirOwnDone) {
    writeFile(served / "files/a.txt", "A");
    writeFile(served / "files/b.txt", "B");
    Result a, b;
    // Both downloads are started before any pumping, so they are pending together. A callback
    // mixed up between them would show as the wrong fileName in a or b. The order of completion is
    // left open, which is why only the number of events is checked.
    download(server->url("/files/a.txt"), "a.txt", qozuser::TEXT, a);
    download(server->url("/files/b.txt"), "b.txt", qozuser::TEXT, b);
    ASSERT_TRUE(pumpUntil([&] { return a.called && b.called; }));
    EXPECT_EQ(a.fileName, "a.txt");
    EXPECT_EQ(b.fileName, "b.txt");
    EXPECT_EQ(readFile(writable / "a.txt"), "A");
    EXPECT_EQ(readFile(writable / "b.txt"), "B");
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(DownloaderTest, WithoutDoneTheEventStillComes) {
    writeFile(served / "files/c.txt", "C");
    Downloader::shared()->downloadUnorder(server->url("/files/c.txt"), "c.txt", qozuser::TEXT, nullptr);
    // Without a callback the event is the only sign of completion, so the wait is on the event
    // list.
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], "event_download_succeed:c.txt");
}

TEST_F(DownloaderTest, PicturesAreSavedAsPngAndBrokenOnesStillCountAsDownloaded) {
#ifndef QV_WITH_SDL
    GTEST_SKIP() << "pictures are decoded and saved only in the SDL build";
#endif
    engine::Image picture(3, 2);
    picture.fill(200, 10, 10, 255);
    // The directory is made here because the picture is saved into it before writeFile is used in
    // this test.
    std::filesystem::create_directories(served / "files");
    ASSERT_TRUE(picture.saveToFile((served / "files/flag.png").string()));
    writeFile(served / "files/junk.png", "not a picture");

    Result good, junk;
    std::filesystem::create_directories(writable / "facebook-images");
    download(server->url("/files/flag.png"), "facebook-images/42.png", qozuser::IMAGE, good);
    download(server->url("/files/junk.png"), "junk.png", qozuser::IMAGE, junk);
    ASSERT_TRUE(pumpUntil([&] { return good.called && junk.called; }));
    EXPECT_TRUE(good.ok);
    // For a picture, ok reports that the bytes arrived, not that they could be decoded. The junk
    // file therefore counts as a success, and its failure to be saved is visible in the log alone.
    EXPECT_TRUE(junk.ok);
    engine::Image saved;
    ASSERT_TRUE(saved.initWithImageFile((writable / "facebook-images/42.png").string()));
    EXPECT_EQ(saved.getWidth(), 3);
    // The picture is 3 by 2, so (1, 1) lies in its second row. Component 0 is the red value 200
    // given to fill.
    EXPECT_EQ(saved.pixelAt(1, 1)[0], 200);
    EXPECT_TRUE(logged("Save image to file success: " + (writable / "facebook-images/42.png").string()));
    EXPECT_TRUE(logged("Can not Save image to file: " + (writable / "junk.png").string()));
}

TEST_F(DownloaderTest, NamesThatLeaveTheWritableDirectoryAreRefused) {
    writeFile(served / "files/a.txt", "A");
    // The refused forms include an absolute path, parent steps at the start and in the middle, a
    // doubled slash, a leading "./", a backslash and a trailing slash. A plain subdirectory such
    // as facebook-images/42.png is allowed, as the last loop shows.
    const char* names[] = {"", "/etc/passwd", "../outside.txt", "a/../../b", "a//b", "./a", "a\\b", "dir/"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Downloader::isSafeFileName(name));
        events.clear();
        Result result;
        download(server->url("/files/a.txt"), name, qozuser::TEXT, result);
        ASSERT_TRUE(pumpUntil([&] { return result.called; }));
        EXPECT_FALSE(result.ok);
        // A refusal is reported through the same callback and error event as a failed transfer,
        // and the event carries the refused name unchanged.
        EXPECT_EQ(events, std::vector<std::string>{std::string("event_download_error:") + name});
    }
    EXPECT_TRUE(server->paths().empty());  // nothing was fetched
    EXPECT_FALSE(std::filesystem::exists(root / "outside.txt"));
    EXPECT_TRUE(logged("Refused to download into an unsafe file name: ../outside.txt"));
    for (const char* name : {"1.db", "lang.pack", "facebook-images/42.png"})
        EXPECT_TRUE(Downloader::isSafeFileName(name)) << name;
}

TEST_F(DownloaderTest, EventCenterPostsTheNameAsUserData) {
    std::vector<std::string> names;
    engine::Director::shared().getEventDispatcher()->addCustomEventListener(
        EventCenter::EVENT_USER,
        [&](engine::EventCustom* event) { names.push_back(static_cast<const char*>(event->getUserData())); });
    // Both events reach the one listener registered for EVENT_USER. Listeners tell them apart by
    // the user data, not by the name they registered.
    EventCenter::shared()->dispatchEvent(EventCenter::EVENT_LOGIN);
    EventCenter::shared()->dispatchEvent(EventCenter::EVENT_LOGOUT);
    EXPECT_EQ(names, (std::vector<std::string>{"event_login", "event_logout"}));
}

TEST_F(DownloaderTest, EachKindOfFileHasItsOwnSizeLimitAndAKeptFileSurvivesARefusal) {
    // The served files are sparse: one byte over each limit, nothing written to disk.
    struct Case {
        const char* name;
        qozuser::ContentType type;
        size_t limit;
    } cases[] = {
        {"lang.pack", qozuser::TEXT, 1u << 20},     {"3.plist", qozuser::TEXT, 1u << 20},
        {"3.localized", qozuser::TEXT, 4u << 20},   {"3.db", qozuser::TEXT, 32u << 20},
        {"3.png", qozuser::IMAGE, 8u << 20},        {"notes.txt", qozuser::TEXT, 4u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases share the 1 MiB limit and two the 4 MiB limit, so without clearing, a log line
        // from an earlier case could satisfy a later one.
        clearLog();
        writeFile(writable / c.name, "kept");
        writeFile(served / "files" / "big", "");
        // For lang.pack this gives 1048576 + 1 = 1048577 bytes, the smallest size that must be
        // refused.
        std::filesystem::resize_file(served / "files" / "big", c.limit + 1);
        Result result;
        download(server->url("/files/big"), c.name, c.type, result);
        ASSERT_TRUE(pumpUntil([&] { return result.called; }));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(logged("answer larger than " + std::to_string(c.limit) + " bytes"));
        EXPECT_EQ(readFile(writable / c.name), "kept");
    }
    // At its limit a list still comes in.
    std::filesystem::resize_file(served / "files" / "big", 1u << 20);
    Result result;
    // The limit is inclusive: exactly 1048576 bytes are accepted and replace the "kept" text left
    // by the first case. The downloader does not look at the content here, so a file that is no
    // valid list passes.
    download(server->url("/files/big"), "lang.pack", qozuser::TEXT, result);
    ASSERT_TRUE(pumpUntil([&] { return result.called; }));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(std::filesystem::file_size(writable / "lang.pack"), 1u << 20);
}
