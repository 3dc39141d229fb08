#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/http/ContentService.h"
#include "server/storage/SqliteStorage.h"

using namespace server;

TEST(ContentPaths, OnlyFixedPatternsWithNumericIdsMapToFiles) {
    struct Case {
        const char* path;
        const char* file;  // nullptr: not served
    } cases[] = {
        {"/tesvo/language/get", "lang.pack"},
        {"/tesvo/localized/get/2", "localized/2.localized"},
        {"/tesvo/message/get/1", "message/1.plist"},
        {"/tesvo/question/get/07", "question/7.db"},
        {"/tesvo/question/get/12", "question/12.db"},
        {"/tesvo/image/2.png", "image/2.png"},
        {"/tesvo/image/002.png", "image/2.png"},
        {"/tesvo/html/news.php", "html/news.php"},
        {"/tesvo/html/ads.php", "html/ads.php"},
        {"/plumo/app.php", "plumo/app.php"},
        {"/tesvo/question/get/7", nullptr},  // the question id has at least two digits
        {"/tesvo/localized/get/", nullptr},
        {"/tesvo/localized/get/../../etc/passwd", nullptr},
        {"/tesvo/localized/get/1/../../x", nullptr},
        {"/tesvo/image/..%2f..%2fetc.png", nullptr},
        {"/tesvo/image/-1.png", nullptr},
        {"/tesvo/image/1.png.bak", nullptr},
        {"/tesvo/message/get/1 ", nullptr},
        {"/tesvo/message/get/99999999999", nullptr},
        {"/lang.pack", nullptr},
        {"/tesvo/language/get/", nullptr},
        {"/", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::string> file = contentFileForPath(c.path);
        if (c.file) EXPECT_EQ(file.value_or("<none>"), c.file) << c.path;
        else EXPECT_FALSE(file) << c.path << " -> " << file.value_or("");
    }
}

class ContentServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("qv-http-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "content" / "localized");
        std::filesystem::create_directories(root / "content" / "question");
        std::ofstream(root / "content" / "lang.pack") << "<langs><l img=\"{BASE}/tesvo/image/1.png\"/></langs>";
        std::ofstream(root / "content" / "localized" / "2.localized") << "HELLO=Hello\n";
        std::ofstream(root / "content" / "question" / "7.db") << "<db/>";
        std::ofstream(root / "secret.txt") << "not for you";
        port = service.start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_connection_timeout(5, 0);
        client->set_read_timeout(5, 0);
    }
    void TearDown() override {
        service.stop();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    SqliteStorage storage{":memory:"};
    ContentService service{(std::filesystem::temp_directory_path() / ("qv-http-" + std::to_string(::getpid())) / "content").string(),
                           storage};
    int port = 0;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ContentServiceTest, ServesTheContentFilesAndTheLanguageListWithTheCallersBase) {
    auto list = client->Get("/tesvo/language/get", {{"Host", "content.example:8080"}});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->body, "<langs><l img=\"http://content.example:8080/tesvo/image/1.png\"/></langs>");
    // A Host header that is not a host name is not copied into the document.
    auto forged = client->Get("/tesvo/language/get", {{"Host", "x\"/><evil a=\""}});
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->body.find("evil"), std::string::npos);
    auto texts = client->Get("/tesvo/localized/get/2");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->body, "HELLO=Hello\n");
    auto questions = client->Get("/tesvo/question/get/07");
    ASSERT_TRUE(questions);
    EXPECT_EQ(questions->body, "<db/>");
}

TEST_F(ContentServiceTest, UnknownAndEscapingPathsGet404) {
    for (const char* path : {"/tesvo/localized/get/1", "/secret.txt", "/tesvo/localized/get/..%2f..%2fsecret.txt",
                             "/tesvo/../secret.txt", "/nothing", "/tesvo/image/3.png"}) {
        auto response = client->Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 404) << path;
        EXPECT_EQ(response->body.find("not for you"), std::string::npos);
    }
}

TEST_F(ContentServiceTest, PushRegistrationIsStored) {
    auto response = client->Get("/tepun/register.php?name=42&regId=token%27%3B--&type=1");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "ok\n");
    EXPECT_EQ(storage.pushTokenOwner("token';--").value_or("<none>"), "42");
    auto missing = client->Get("/tepun/register.php?name=42&type=1");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);
}
