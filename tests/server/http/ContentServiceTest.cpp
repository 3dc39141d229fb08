/*
 * Checks the service that serves game content over HTTP: first the plain mapping from request path
 * to file name, then a live service on a loopback port. The fixture writes a small content tree
 * under the temp directory, starts the service on a port the system picks, and gives the tests an
 * HTTP client; stopping the service comes before deleting the tree. Storage is shared, so a test
 * can look up directly what a request stored. Tests about pipelining, unfinished headers and
 * socket options use a raw TCP connection instead, because they need control over the exact bytes
 * and access to the descriptor.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "server/http/ContentService.h"
#include "server/storage/SqliteStorage.h"

using namespace server;

// A table of request paths against the relative file each maps to. The id is taken as a number and
// written back without leading zeros, so 002.png gives image/2.png and question 07 gives 7.db. No
// file has to exist here: a mapped path may still end in a 404 when it is requested.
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
        // The null case has to be split off first, since comparing a std::string with a null char
        // pointer is undefined. value_or turns an unmapped path into a readable mismatch rather
        // than an exception.
        if (c.file)
            EXPECT_EQ(file.value_or("<none>"), c.file) << c.path;
        else
            EXPECT_FALSE(file) << c.path << " -> " << file.value_or("");
    }
}

class ContentServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's trees.
        root = std::filesystem::temp_directory_path() / ("qv-http-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "content" / "localized");
        std::filesystem::create_directories(root / "content" / "question");
        std::ofstream(root / "content" / "lang.pack") << "<langs><l img=\"{BASE}/tesvo/image/1.png\"/></langs>";
        std::ofstream(root / "content" / "localized" / "2.localized") << "HELLO=Hello\n";
        std::ofstream(root / "content" / "question" / "7.db") << "<db/>";
        // Large enough to be sent from the page cache; every byte differs from its neighbours.
        std::ofstream big(root / "content" / "question" / "12.db", std::ios::binary);
        for (int i = 0; i < 300000; ++i)
            bigFile.push_back(static_cast<char>('a' + (i * 7 + i / 26) % 26));
        // The stream is flushed and closed only when SetUp returns, so 12.db must not be requested
        // from within SetUp. The smaller files are written through temporaries that close at the
        // end of their own statement.
        big << bigFile;
        // Lies one level above the content directory, as the target for the paths that try to
        // climb out.
        std::ofstream(root / "secret.txt") << "not for you";
        port = service.start("127.0.0.1", 0);
        // A fatal failure here skips the test body but not TearDown, so stop() is also reached
        // when the service did not start.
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
    // Declared before the service that is given it, so it is constructed earlier and destroyed
    // later.
    SqliteStorage storage{":memory:"};
    // Member initializers run before SetUp assigns root, so the path is spelled out again; it must
    // stay the same expression as the one there.
    ContentService service{
        (std::filesystem::temp_directory_path() / ("qv-http-" + std::to_string(::getpid())) / "content").string(),
        storage};
    int port = 0;
    std::unique_ptr<httplib::Client> client;
    std::string bigFile;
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

TEST_F(ContentServiceTest, LargeFilesComeWholeAndInRanges) {
    auto whole = client->Get("/tesvo/question/get/12");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "application/xml");
    // EXPECT_TRUE on the comparison keeps a failure from printing both 300000-byte bodies; the
    // sizes are reported instead.
    EXPECT_TRUE(whole->body == bigFile) << whole->body.size() << " bytes of " << bigFile.size();
    struct Case {
        size_t from, to;  // inclusive, as in the header
    } cases[] = {{0, 0}, {1, 65536}, {299000, 299999}, {123457, 250001}};
    // The ranges cover a single byte, 65536 bytes from an odd offset, the last 1000 bytes of the
    // file, and a long stretch from the middle.
    for (const Case& c : cases) {
        auto part = client->Get("/tesvo/question/get/12",
                                {{"Range", "bytes=" + std::to_string(c.from) + "-" + std::to_string(c.to)}});
        ASSERT_TRUE(part) << c.from;
        EXPECT_EQ(part->status, 206) << c.from;
        // Both ends count, hence the + 1: 299000-299999 is 1000 bytes.
        EXPECT_TRUE(part->body == bigFile.substr(c.from, c.to - c.from + 1)) << c.from << "-" << c.to;
    }
    // The same connection goes on with a small file after the large ones.
    auto small = client->Get("/tesvo/localized/get/2");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->body, "HELLO=Hello\n");
}

TEST_F(ContentServiceTest, UnknownAndEscapingPathsGet404) {
    // Two kinds of path are mixed: well-formed ones whose file was not created, such as localized
    // 1 and image 3, and ones that match no pattern or point at secret.txt.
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
    // The escapes decode to a quote, a semicolon and two dashes. Finding the owner under exactly
    // that text shows the token was stored as data and did not end an SQL string.
    EXPECT_EQ(storage.pushTokenOwner("token';--").value_or("<none>"), "42");
    auto missing = client->Get("/tepun/register.php?name=42&type=1");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);
}

namespace {

// A plain TCP connection to the service, for what the HTTP client library does not send.
class RawConnection {
public:
    // Failure does not throw; callers assert connected() before using the object.
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    int fd() const { return fd_; }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
    // which would end the whole test process. A partial write counts as failure; the rest is not
    // retried.
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads for `timeoutMs` or until the server closes; returns what arrived and whether it closed.
    std::string read(int timeoutMs, bool& closed) {
        std::string got;
        char buffer[65536];
        closed = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            // Waiting in 20 ms slices lets the loop recheck its deadline. Data does not end the
            // read early, only a close does, so a 300 ms read on an open connection takes the full
            // 300 ms.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            // Zero is an orderly close and a negative result an error such as a reset; both are
            // reported as closed.
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The service's own end of the connection whose client end is `clientFd` (the service runs in
// this process), or -1.
int serverEndOf(int clientFd) {
    sockaddr_in client{};
    socklen_t length = sizeof(client);
    if (::getsockname(clientFd, reinterpret_cast<sockaddr*>(&client), &length) != 0)
        return -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t peerLength = sizeof(peer);
        if (fd != clientFd && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            peer.sin_family == AF_INET && peer.sin_port == client.sin_port && peer.sin_addr.s_addr == client.sin_addr.s_addr)
            return fd;
    }
    return -1;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Resumes after each match, so overlapping ones are not counted. The part must not be empty,
    // or the search would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

TEST_F(ContentServiceTest, OneConnectionCarriesPipelinedAndLaterRequestsAndOversizedHeadersAreRefused) {
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    const std::string texts = "GET /tesvo/localized/get/2 HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string questions = "GET /tesvo/question/get/07 HTTP/1.1\r\nHost: a\r\n\r\n";
    // Two requests in one write, then a third after a pause: all answered on the one
    // connection, in order, and the connection stays open.
    ASSERT_TRUE(connection.send(texts + questions));
    bool closed = false;
    std::string replies = connection.read(300, closed);
    EXPECT_FALSE(closed);
    EXPECT_EQ(occurrences(replies, "HTTP/1.1 200"), 2u) << replies;
    size_t first = replies.find("HELLO=Hello"), second = replies.find("<db/>");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    // npos is the largest size_t, so a missing second reply would pass this comparison; the two
    // checks above rule that out.
    EXPECT_LT(first, second);
    ASSERT_TRUE(connection.send(questions));
    replies = connection.read(300, closed);
    EXPECT_EQ(occurrences(replies, "HTTP/1.1 200"), 1u) << replies;
    EXPECT_NE(replies.find("<db/>"), std::string::npos);

    // Headers that never end: closed once they pass what any client sends, without a reply.
    RawConnection oversized(port);
    ASSERT_TRUE(oversized.connected());
    // No blank line ends these headers, so the request stays incomplete and only its size can
    // trigger the close.
    ASSERT_TRUE(oversized.send("GET /tesvo/localized/get/2 HTTP/1.1\r\nX-Long: " + std::string(20000, 'a')));
    std::string reply = oversized.read(2000, closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(reply, "");
}

TEST_F(ContentServiceTest, KeptAliveConnectionsSendEachReplyAtOnce) {
    // A reply's headers and body are written separately by the HTTP library: with Nagle's
    // algorithm the second part of every reply after the first on a kept-alive connection waited
    // for the client's delayed acknowledgement (about 40 ms). The service's end of the connection
    // has it turned off, and replies follow one another on the one connection.
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    const std::string texts = "GET /tesvo/localized/get/2 HTTP/1.1\r\nHost: a\r\n\r\n";
    bool closed = false;
    // Two rounds are needed because the delay described above shows only from the second reply on.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(connection.send(texts));
        std::string reply;
        // The headers and body may arrive in separate reads, so it collects until the body shows
        // up, for at most 100 reads of 50 ms, about 5 s.
        for (int reads = 0; reads < 100 && reply.find("HELLO=Hello") == std::string::npos && !closed; ++reads)
            reply += connection.read(50, closed);
        EXPECT_EQ(occurrences(reply, "HTTP/1.1 200"), 1u) << reply;
        EXPECT_NE(reply.find("HELLO=Hello"), std::string::npos);
        EXPECT_FALSE(closed);
    }
    // Looked up while the connection is still open, since the service's descriptor can be found
    // only as long as it exists.
    int serverEnd = serverEndOf(connection.fd());
    ASSERT_GE(serverEnd, 0);
    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    ASSERT_EQ(::getsockopt(serverEnd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
}
