// Clients that send their request headers a byte at a time must not stop the content service
// for everyone else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "AppFixture.h"

using namespace servertest;

namespace {

// A TCP connection to 127.0.0.1:port from `source` (any address of 127/8).
int connectFrom(const char* source, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed the connection, waiting at most `timeoutMs`.
bool closedByServer(int fd, int timeoutMs) {
    char buffer[4096];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return true;
    }
    return false;
}

}  // namespace

class SlowHeaders : public AppFixture {};

TEST_F(SlowHeaders, ANormalDownloadSucceedsWithinASecondWhileSlowClientsTrickleHeaders) {
    // The header deadline is far longer than the second the normal download may take: only
    // keeping slow clients off the workers that serve requests lets it through in time.
    constexpr int headerSeconds = 2;
    startServer({"--http-header-seconds", std::to_string(headerSeconds)});
    std::string expected;
    {
        std::ifstream in(contentDir + "/question/2.db", std::ios::binary);
        expected.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Attack {
        const char* what;
        int addresses;     // 127.0.0.10 and on
        int perAddress;    // connections from each
        int closedAtOnce;  // over the per-address cap of 8
    } attacks[] = {
        // Far more trickling connections than the library's default worker pool, from one address.
        {"one address", 1, 40, 32},
        // More than the whole worker pool, each address within its cap.
        {"many addresses", 6, 8, 0},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.what);
        std::vector<int> slow;
        for (int a = 0; a < attack.addresses; ++a) {
            std::string source = "127.0.0." + std::to_string(10 + a);
            for (int i = 0; i < attack.perAddress; ++i) {
                int fd = connectFrom(source.c_str(), server->httpPort());
                ASSERT_GE(fd, 0);
                slow.push_back(fd);
            }
        }
        std::atomic<bool> stop{false};
        std::thread trickle([&] {
            const std::string request = "GET /tesvo/question/get/02 HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            for (size_t at = 0; !stop; ++at) {
                for (int fd : slow)
                    ::send(fd, request.data() + at % request.size(), 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        // A player on another address downloads the question file meanwhile.
        auto started = std::chrono::steady_clock::now();
        int fd = connectFrom("127.0.0.2", server->httpPort());
        ASSERT_GE(fd, 0);
        const std::string get = "GET /tesvo/question/get/02 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(::send(fd, get.data(), get.size(), MSG_NOSIGNAL), static_cast<ssize_t>(get.size()));
        std::string reply;
        char buffer[4096];
        while (true) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000 * headerSeconds * 2) <= 0)
                break;
            ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(got));
        }
        ::close(fd);
        auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
        ASSERT_GE(reply.size(), expected.size());
        EXPECT_EQ(reply.compare(reply.size() - expected.size(), expected.size(), expected), 0);

        // The trickling connections are all closed: those over the address's cap at once, the
        // others at their header deadline.
        int closed = 0;
        for (int s : slow)
            closed += closedByServer(s, 1000 * (headerSeconds + 2)) ? 1 : 0;
        stop = true;
        trickle.join();
        for (int s : slow)
            ::close(s);
        EXPECT_EQ(closed, static_cast<int>(slow.size()));
    }
}
