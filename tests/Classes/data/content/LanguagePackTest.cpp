/*
 * Checks the list of languages and the files installed for a language, from parsing the list to
 * fetching it, its flags and its texts from a local server. The fixture points the content address
 * at that server and recomputes the static links, then records the language pack's events in
 * happenings. Tests add their callback's outcome to the same vector where the order of event and
 * callback matters. Several tests place a kept lang.pack in the writable directory first, to show
 * when it survives a download and when it is dropped. Waiting is done by pumping until a callback
 * or an event has arrived.
 */
#include "ContentFixture.h"
#include "ContentServer.h"

#include "data/ContentConfig.h"
#include "data/LanguagePack.h"
#include "engine/base/Base64.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/image/Image.h"
#include "engine/network/HttpClient.h"

#include <atomic>
#include <cstdlib>

using content_test::ContentFixture;
using content_test::ContentServer;
using content_test::readFile;
using content_test::writeFile;

namespace {

// Builds a list in the form the server sends. The base must have no trailing slash, because
// "/tesvo/image/" is appended to it: id 5 gives base + "/tesvo/image/5.png".
std::string languageList(const std::string& base, const std::vector<int>& ids) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>\n";
    for (int id : ids)
        xml += "<language><id>" + std::to_string(id) + "</id><name>L" + std::to_string(id) + "</name><img>" + base +
               "/tesvo/image/" + std::to_string(id) + ".png</img></language>\n";
    return xml + "</languages>\n";
}

class LanguagePackTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        served = root / "served";
        server = std::make_unique<ContentServer>(served);
        server->start();
        ContentConfig::shared().setBaseUrl(server->url("/"));
        // The links are static strings computed from the base address, so they must be recomputed
        // after every change of that address. Without this call requests would go to the address
        // used before.
        LanguagePack::updateLinks();
        for (const char* name :
             {LanguagePack::EVENT_DOWNLOAD_LANG_PACK_DONE, LanguagePack::EVENT_DATABASE_DOWNLOAD_SUCCEED,
              LanguagePack::EVENT_DATABASE_DOWNLOAD_ERROR}) {
            std::string eventName = name;
            engine::Director::shared().getEventDispatcher()->addCustomEventListener(
                name, [this, eventName](engine::EventCustom*) { happenings.push_back(eventName); });
        }
        // Flags exist for languages 1 and 2 only. A test that lists another id gets a failing
        // picture download.
        engine::Image flag(4, 3);
        flag.fill(0, 0, 255, 255);
        std::filesystem::create_directories(served / "image");
        flag.saveToFile((served / "image/1.png").string());
        flag.saveToFile((served / "image/2.png").string());
    }

    void TearDown() override {
        engine::HttpClient::destroyInstance();
        server->stop();
        // The address is reset before the links are recomputed. In the other order, or without the
        // second step, later tests would keep links to a server that has stopped.
        ContentConfig::shared().reset();
        LanguagePack::updateLinks();
        ContentFixture::TearDown();
    }

    std::filesystem::path served;
    std::unique_ptr<ContentServer> server;
    std::vector<std::string> happenings;
};

}  // namespace

TEST(LanguageListFormat, RecordsComeFromTheChildElements) {
    engine::setLogToStderr(false);
    struct Case {
        const char* name;
        const char* xml;
        // An empty vector means that no language may be loaded at all. The names of the record
        // elements do not matter (a, b and l all work), but the root must be languages. Fractions
        // are cut towards zero, so 3.9 gives 3 and -2.5 gives -2, while a missing or non-numeric
        // id gives 0.
        std::vector<std::pair<int, std::string>> languages;  // id, name
    } cases[] = {
        {"two",
         "<languages><a><id>1</id><name>Tiếng "
         "Việt</name><img>u1</img></a><b><id>2</id><name>English</name><img>u2</img></b></languages>",
         {{1, "Tiếng Việt"}, {2, "English"}}},
        {"fraction truncated", "<languages><l><id>3.9</id><name>x</name></l></languages>", {{3, "x"}}},
        {"negative fraction", "<languages><l><id>-2.5</id><name>y</name></l></languages>", {{-2, "y"}}},
        {"missing children", "<languages><l><img>u</img></l></languages>", {{0, ""}}},
        {"not a number", "<languages><l><id>abc</id><name>z</name></l></languages>", {{0, "z"}}},
        {"not well-formed", "<languages><l><id>1</id></languages>", {}},
        {"other root", "<langs><l><id>1</id></l></langs>", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguagePack pack;
        pack.loadFromText(c.xml);
        ASSERT_EQ(pack.languages.size(), c.languages.size());
        for (size_t i = 0; i < c.languages.size(); ++i) {
            EXPECT_EQ(pack.languages[i]->id, c.languages[i].first);
            EXPECT_EQ(pack.languages[i]->name, c.languages[i].second);
            // The local file name is built from the id and not from the img element: the record
            // with img "u1" is stored as 1.png, and the id -2 gives "-2.png".
            EXPECT_EQ(pack.languages[i]->imageFile, std::to_string(c.languages[i].first) + ".png");
            EXPECT_EQ(pack.getIndexFromLangId(c.languages[i].first), static_cast<int>(i));
        }
    }
    // A pack that has loaded nothing answers with -1 and a null pointer, so callers have to check
    // before using either.
    LanguagePack pack;
    EXPECT_EQ(pack.getIndexFromLangId(9), -1);
    EXPECT_EQ(pack.getLanguageInfo(9), nullptr);
}

TEST_F(LanguagePackTest, TheBaseAddressIsASetting) {
    // Drops the address set by the fixture, which would otherwise hide the setting file. The same
    // reset is needed after each change below, so that the sources are consulted again.
    ContentConfig::shared().reset();
    writeFile(resources / "content.cfg", "# comment\ncontent_url = http://content.example:9000/\n");
    ::unsetenv(ContentConfig::ENVIRONMENT_VARIABLE);
    EXPECT_EQ(ContentConfig::shared().getBaseUrl(), "http://content.example:9000");
    ContentConfig::shared().reset();
    ::setenv(ContentConfig::ENVIRONMENT_VARIABLE, "http://127.0.0.1:1234", 1);
    // The setting file is still in place here, so this shows that the environment variable takes
    // precedence over it. With both gone, the built-in default applies. The slash at the end of
    // the address in the file is removed, as the first expectation shows.
    EXPECT_EQ(ContentConfig::shared().getBaseUrl(), "http://127.0.0.1:1234");
    ::unsetenv(ContentConfig::ENVIRONMENT_VARIABLE);
    ContentConfig::shared().reset();
    std::filesystem::remove(resources / "content.cfg");
    EXPECT_EQ(ContentConfig::shared().getBaseUrl(), "http://127.0.0.1:8080");
    // Until this call the links still hold the address of the fixture's server, because reading
    // the base address does not update them.
    LanguagePack::updateLinks();
    EXPECT_EQ(LanguagePack::LANGUAGE_PACK_LINK, "http://127.0.0.1:8080/tesvo/language/get");
    EXPECT_EQ(LanguagePack::QUESTION_DATABASE_ROOT_LINK, "http://127.0.0.1:8080/tesvo/question/get/");
    // The shipped setting file names the same default.
    EXPECT_EQ(ContentConfig::parseBaseUrl(readFile(content_test::sourceRoot() / "content/client/res/content.cfg")),
              "http://127.0.0.1:8080");
}

TEST_F(LanguagePackTest, WithEveryFlagPresentTheDoneEventComesBeforeTheCallback) {
    writeFile(served / "lang.pack", languageList(server->url(""), {1, 2}));
    // The flag files hold "x", which is no picture. Presence alone decides whether a flag is
    // fetched, so the server must see the list request and nothing else.
    writeFile(writable / "1.png", "x");
    writeFile(writable / "2.png", "x");
    LanguagePack pack;
    bool finished = false;
    pack.download([&](bool ok) {
        happenings.push_back(ok ? "done(true)" : "done(false)");
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished; }));
    // With no flag to wait for, the event is posted before the callback runs. When flags have to
    // be fetched the order is reversed, so listeners must not rely on either order.
    EXPECT_EQ(happenings, (std::vector<std::string>{"event_download_lang_pack_done", "done(true)"}));
    EXPECT_EQ(server->paths(), std::vector<std::string>{"/tesvo/language/get"});
    ASSERT_EQ(pack.languages.size(), 2u);
    EXPECT_TRUE(pack.verifyInstalled());
    EXPECT_TRUE(pack.verifyChosenLanguageValid(2));
    EXPECT_FALSE(pack.verifyChosenLanguageValid(3));
    EXPECT_TRUE(logged("download the file lang.pack succeed"));
    EXPECT_TRUE(logged("Image: 1.png, existed: Yes"));
}

TEST_F(LanguagePackTest, MissingFlagsAreFetchedAndTheLastOnePostsTheDoneEvent) {
#ifndef QV_WITH_SDL
    GTEST_SKIP() << "pictures are decoded and saved only in the SDL build";
#endif
    writeFile(served / "lang.pack", languageList(server->url(""), {1, 2, 5}));  // no picture for 5
    LanguagePack pack;
    bool finished = false;
    pack.download([&](bool ok) {
        happenings.push_back(ok ? "done(true)" : "done(false)");
        finished = true;
    });
    // The callback runs once the list is in, and the event follows after the last flag. Waiting
    // for finished alone would stop too early, so the test waits for both entries.
    ASSERT_TRUE(pumpUntil([&] { return happenings.size() == 2; }));
    EXPECT_TRUE(finished);
    EXPECT_EQ(happenings, (std::vector<std::string>{"done(true)", "event_download_lang_pack_done"}));
    engine::Image flag;
    EXPECT_TRUE(flag.initWithImageFile((writable / "1.png").string()));
    EXPECT_TRUE(std::filesystem::exists(writable / "2.png"));
    EXPECT_FALSE(std::filesystem::exists(writable / "5.png"));  // failed, but counted as done
    // A failed flag is marked done as well; that is what lets the event come although 5.png never
    // arrives.
    for (auto* info : pack.languages)
        EXPECT_TRUE(info->imageDone);
    EXPECT_TRUE(logged("Download image: 5.png, link: " + server->url("/tesvo/image/5.png") + ", existed: No"));
}

TEST_F(LanguagePackTest, AFailedListDownloadKeepsTheOldList) {
    writeFile(writable / "lang.pack", languageList("http://old", {1}));
    LanguagePack pack;
    pack.load();
    ASSERT_EQ(pack.languages.size(), 1u);
    // The result starts as true, so the false checked below must have come from the callback. No
    // list is served in this test, so the request fails.
    bool finished = false, result = true;
    pack.download([&](bool ok) {
        result = ok;
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished; }));
    EXPECT_FALSE(result);
    EXPECT_EQ(pack.languages.size(), 1u);
    EXPECT_TRUE(happenings.empty());
    EXPECT_EQ(readFile(writable / "lang.pack"), languageList("http://old", {1}));
}

TEST_F(LanguagePackTest, InstallingALanguageFetchesTextsPhrasesThenQuestions) {
    struct Case {
        int id;
        bool questionsServed;
        bool textsServed;
        std::vector<std::string> paths;
        const char* event;
    } cases[] = {
        {7,
         true,
         true,
         {"/tesvo/localized/get/7", "/tesvo/message/get/7", "/tesvo/question/get/07"},
         "db_download_succeed"},
        {12,
         true,
         false,
         {"/tesvo/localized/get/12", "/tesvo/message/get/12", "/tesvo/question/get/12"},
         "db_download_succeed"},
        {3,
         false,
         true,
         {"/tesvo/localized/get/3", "/tesvo/message/get/3", "/tesvo/question/get/03"},
         "db_download_error"},
    };
    // The server's record of requests grows over all cases. This is the number already checked, so
    // that a case is compared with its own three paths only.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        happenings.clear();
        std::string n = std::to_string(c.id);
        if (c.textsServed) {
            writeFile(served / "localized" / (n + ".localized"), "\"A\" = \"a\";\n");
            writeFile(served / "message" / (n + ".plist"), "<plist><array><string>hi</string></array></plist>");
        }
        if (c.questionsServed)
            writeFile(served / "question" / (n + ".db"),
                      "<questions><q>" + engine::Base64::encode("q1|Q?|1|A|B|C|D") + "</q></questions>");
        LanguagePack pack;
        // Each case uses its own id, so files stored by an earlier case cannot make this one look
        // installed.
        EXPECT_FALSE(pack.checkDatabaseInstalled(c.id));
        pack.downloadDatabase(c.id);
        ASSERT_TRUE(pumpUntil([&] { return !happenings.empty(); }));
        EXPECT_EQ(happenings, std::vector<std::string>{c.event});
        auto paths = server->paths();
        // One after the other: each request starts when the previous one has completed.
        EXPECT_EQ(std::vector<std::string>(paths.begin() + seen, paths.end()), c.paths);
        seen = paths.size();
        // Installed means more than a successful event: the texts must be there too. Language 12
        // ends with db_download_succeed and is still not installed.
        EXPECT_EQ(pack.checkDatabaseInstalled(c.id), c.questionsServed && c.textsServed);
    }
    EXPECT_TRUE(logged("Need to download localized of language with id: 7 and saved filename: 7.localized"));
    EXPECT_TRUE(logged("Need to download database of language with id: 7 and saved filename: 7.plist"));
    EXPECT_TRUE(logged("Need to download database of language with id: 7 and saved filename: 7.db"));
    EXPECT_TRUE(logged("database of language with id: 7 installed"));
    EXPECT_TRUE(logged("database of language with id: 3 isn't install before"));
}

namespace {

// The elements are never closed. A depth of 80000 gives 11 + 80000 * 3 = 240011 bytes, well below
// the 1 MiB limit for the list, so such a text is refused for its nesting and not for its size.
std::string deepList(size_t depth) {
    std::string xml = "<languages>";
    for (size_t i = 0; i < depth; ++i)
        xml += "<a>";
    return xml;
}

}  // namespace

TEST_F(LanguagePackTest, AKeptListThatNoLongerLoadsIsDroppedAndFetchedAgain) {
    // 60,000 open elements (180 kB) once crashed every start; now the list is refused, removed,
    // and the start-up's download brings a good one.
    for (size_t depth : {60000u, 80000u}) {
        SCOPED_TRACE(depth);
        // Both depths produce the same messages, so the log is cleared to make the second round
        // prove its own.
        clearLog();
        writeFile(writable / "lang.pack", deepList(depth));
        writeFile(served / "lang.pack", languageList(server->url(""), {1, 2}));
        LanguagePack pack;
        pack.load();
        EXPECT_TRUE(pack.languages.empty());
        // Loading removes the unusable file, so a later start does not meet it again. The pack is
        // left empty and verifyInstalled is false until a new list has been downloaded.
        EXPECT_FALSE(std::filesystem::exists(writable / "lang.pack"));
        EXPECT_TRUE(logged("lang.pack not read: nested more than"));
        EXPECT_TRUE(logged("lang.pack does not load; dropped, to be downloaded again"));
        EXPECT_FALSE(pack.verifyInstalled());

        bool finished = false, result = false;
        pack.download([&](bool ok) {
            result = ok;
            finished = true;
        });
        ASSERT_TRUE(pumpUntil([&] { return finished; }));
        EXPECT_TRUE(result);
        EXPECT_EQ(pack.languages.size(), 2u);
        EXPECT_TRUE(pack.verifyInstalled());
    }

    // 300 MB kept from before downloads had a limit (sparse, so nothing is written): not read.
    writeFile(writable / "lang.pack", languageList("http://old", {1}));
    // The file begins with a valid list and is then extended to 314572800 bytes, so it is its size
    // and not its first lines that makes it unusable.
    std::filesystem::resize_file(writable / "lang.pack", 300u << 20);
    LanguagePack pack;
    pack.load();
    EXPECT_TRUE(pack.languages.empty());
    EXPECT_FALSE(std::filesystem::exists(writable / "lang.pack"));
}

TEST_F(LanguagePackTest, ADownloadedListIsCheckedBeforeItReplacesTheKeptOne) {
    const std::string kept = languageList("http://old", {1});
    struct Case {
        const char* name;
        std::string served;
        // The reason expected in the log. The deep lists are also not well-formed, yet they must
        // be reported for their nesting, so that check has to stop the reading first.
        const char* why;
    } cases[] = {
        {"nested 60,000 deep", deepList(60000), "nested more than"},
        {"nested 80,000 deep", deepList(80000), "nested more than"},
        {"not XML", "<languages><l>", "not well-formed XML"},
        {"no languages element", "<html><body>maintenance</body></html>", "no languages element"},
        {"an empty list", "<languages/>", "no language in the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        happenings.clear();
        writeFile(writable / "lang.pack", kept);
        writeFile(served / "lang.pack", c.served);
        LanguagePack pack;
        // The kept list is loaded before the download, so the checks below can show that both the
        // file and the list in memory outlive a refused answer.
        pack.load();
        bool finished = false, result = true;
        pack.download([&](bool ok) {
            result = ok;
            finished = true;
        });
        ASSERT_TRUE(pumpUntil([&] { return finished; }));
        EXPECT_FALSE(result);
        EXPECT_TRUE(logged(std::string("Downloaded lang.pack refused, the kept file stays: ") + c.why));
        EXPECT_EQ(readFile(writable / "lang.pack"), kept);
        ASSERT_EQ(pack.languages.size(), 1u);
        EXPECT_EQ(pack.languages[0]->id, 1);
        // A refused list posts no event, so the callback's false is the only notice a caller gets.
        EXPECT_TRUE(happenings.empty());
    }
}

TEST_F(LanguagePackTest, AListLargerThanItsLimitIsCutOffAsItArrives) {
    // 300 MB streamed by a real server from one small piece, never written anywhere: the client
    // stops reading at the list's limit (1 MB), logs it, and keeps the list it had.
    constexpr size_t HUGE_BYTES = 300u << 20;
    // Atomic because the content provider runs on a thread of the server while the test reads the
    // count.
    std::atomic<size_t> handedOut{0};
    testing_support::TestHttpServer huge;
    huge.server().Get("/tesvo/language/get", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml", [&](size_t offset, httplib::DataSink& sink) {
            // "<languages>" has 11 characters, so the piece is exactly 65536 bytes and 16 of them
            // reach the client's limit. It is static, so one string serves all calls.
            static const std::string piece = "<languages>" + std::string(65536 - 11, ' ');
            handedOut += piece.size();
            // Returning false ends the stream, either when all bytes have been sent or when the
            // write fails because the client has gone.
            return offset < HUGE_BYTES && sink.write(piece.data(), piece.size());
        });
    });
    huge.start();
    ContentConfig::shared().setBaseUrl(huge.url(""));
    LanguagePack::updateLinks();

    const std::string kept = languageList("http://old", {1});
    writeFile(writable / "lang.pack", kept);
    LanguagePack pack;
    pack.load();
    bool finished = false, result = true;
    pack.download([&](bool ok) {
        result = ok;
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished; }));
    EXPECT_FALSE(result);
    EXPECT_TRUE(logged("answer larger than 1048576 bytes"));
    // The count covers what was handed to the sink, which can be more than the client read because
    // of buffering on the way. The bound of 64 MiB leaves room for that and is still far below the
    // full 300 MiB.
    EXPECT_LT(handedOut.load(), 64u << 20);
    EXPECT_EQ(readFile(writable / "lang.pack"), kept);
    EXPECT_EQ(pack.languages.size(), 1u);
    // The client must be gone before this server stops, and before huge and handedOut leave scope.
    // TearDown would destroy it only after that.
    engine::HttpClient::destroyInstance();
    huge.stop();
}
