/*
 * Exercises the TCP, UDP and service lookup code over real loopback sockets inside one process.
 * Listeners bind port 0 and are then asked which port they got, so no fixed port has to be free.
 * Failures are compared by message: an action runs inside errorText, which turns a thrown
 * SocketException into its text. A second thread appears where a single one could block itself, in
 * the large transfer and in the blocked read.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "network/SocketException.h"
#include "network/TCPServerSocket.h"
#include "network/TCPSocket.h"
#include "network/UDPSocket.h"

namespace {

std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const SocketException& e) {
        return e.what();
    }
    // An action that throws nothing yields this marker, so a missing exception shows up as a text
    // mismatch.
    return "(no exception)";
}

bool noDelayOf(int descriptor) {
    // If getsockopt fails, the value stays 0 and the option is reported as off.
    int value = 0;
    socklen_t len = sizeof(value);
    getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &value, &len);
    return value != 0;
}

// A listening socket on a free loopback port with one accepted connection.
struct ConnectedPair {
    // Member order matters: the client needs the server's port, and accept needs a client to take.
    // The connect completes in the listen backlog, so one thread can do all three steps.
    TCPServerSocket server{"127.0.0.1", 0};
    std::unique_ptr<TCPSocket> client{new TCPSocket("127.0.0.1", server.getLocalPort())};
    std::unique_ptr<TCPSocket> peer{server.accept()};
};

}  // namespace

TEST(SocketTest, ConnectFailuresCarryTheirExactTexts) {
    EXPECT_EQ(errorText([] { TCPSocket socket("no-such-host.invalid", 6868); }),
              "Failed to resolve name (gethostbyname())");

    unsigned short closedPort;
    {
        // The listener lives just long enough to learn a free port. Its destruction at the end of
        // the block leaves nobody listening there, so the next connect is refused.
        TCPServerSocket listener("127.0.0.1", 0);
        closedPort = listener.getLocalPort();
    }
    EXPECT_EQ(errorText([&] { TCPSocket socket("127.0.0.1", closedPort); }),
              "Connect failed (connect()): " + std::string(std::strerror(ECONNREFUSED)));

    EXPECT_EQ(errorText([] { TCPServerSocket listener("no-such-host.invalid", 0); }),
              "Failed to resolve name (gethostbyname())");
}

TEST(SocketTest, ConnectedPairExchangesBytesWithNoDelay) {
    ConnectedPair pair;
    EXPECT_TRUE(noDelayOf(pair.client->getDescriptor()));
    EXPECT_TRUE(noDelayOf(pair.peer->getDescriptor()));
    EXPECT_EQ(pair.client->getForeignAddress(), "127.0.0.1");
    EXPECT_EQ(pair.client->getForeignPort(), pair.server.getLocalPort());
    EXPECT_EQ(pair.peer->getForeignPort(), pair.client->getLocalPort());
    EXPECT_EQ(pair.server.getLocalAddress(), "127.0.0.1");

    const std::string message(100000, 'q');  // more than one socket buffer's worth
    // The send runs on its own thread because it may block until the peer drains data; sending and
    // then receiving on one thread could hang.
    std::thread writer([&] { pair.client->send(message.data(), static_cast<int>(message.size())); });
    std::string received;
    char chunk[4096];
    // TCP keeps no message boundaries, so pieces are appended until all 100000 bytes are there,
    // which takes at least 25 reads of up to 4096 bytes.
    while (received.size() < message.size()) {
        const int n = pair.peer->recv(chunk, sizeof(chunk));
        ASSERT_GT(n, 0);
        received.append(chunk, n);
    }
    writer.join();
    EXPECT_EQ(received, message);

    char byte;
    EXPECT_EQ(errorText([&] { pair.client->recv(&byte, -1); }),
              "Received failed (recv()): " + std::string(std::strerror(EINVAL)));
    EXPECT_EQ(errorText([&] { pair.client->send(&byte, -1); }),
              "Send failed (send()): " + std::string(std::strerror(EINVAL)));
}

TEST(SocketTest, PeerCloseGivesZeroAndSendRaisesInsteadOfSignal) {
    ConnectedPair pair;
    pair.peer.reset();
    char byte;
    EXPECT_EQ(pair.client->recv(&byte, 1), 0);

    // The first writes may still be queued locally; one of the following must fail with EPIPE or
    // ECONNRESET as an exception (a SIGPIPE would end the test process).
    std::string text;
    // The loop stops at the first exception, whose text is then no longer empty.
    for (int attempt = 0; attempt < 100 && text.empty(); ++attempt) {
        try {
            pair.client->send("x", 1);
        } catch (const SocketException& e) {
            text = e.what();
        }
    }
    // Searching backwards from position 0 makes this a prefix test, which accepts either errno
    // text after the colon.
    EXPECT_EQ(text.rfind("Send failed (send()): ", 0), 0u) << text;
}

TEST(SocketTest, ShutdownWakesABlockedReader) {
    ConnectedPair pair;
    int result = -1;
    std::thread reader([&] {
        char byte;
        result = pair.client->recv(&byte, 1);
    });
    // This may run before or after the reader enters recv; the result is 0 both ways. The join
    // comes before result is read, so the two threads never race on it.
    pair.client->shutdown();
    reader.join();
    EXPECT_EQ(result, 0);
    pair.client->shutdown();  // a second shutdown during teardown is harmless
}

TEST(SocketTest, ResolveServiceByNameOrNumber) {
    EXPECT_EQ(Socket::resolveService("8080", "tcp"), 8080);
    EXPECT_EQ(Socket::resolveService("6868"), 6868);
    EXPECT_EQ(Socket::resolveService("http", "tcp"), 80);
    EXPECT_EQ(Socket::resolveService("not-a-service", "tcp"), 0);
}

TEST(SocketTest, UdpDatagramsCarrySenderAddress) {
    UDPSocket receiver("127.0.0.1", 0);
    // The sender is given no port here; by the time of the comparison below it has the one its
    // datagram left from.
    UDPSocket sender;
    sender.sendTo("ping", 4, "127.0.0.1", receiver.getLocalPort());
    char buffer[16];
    std::string source;
    unsigned short sourcePort = 0;
    ASSERT_EQ(receiver.recvFrom(buffer, sizeof(buffer), source, sourcePort), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(source, "127.0.0.1");
    EXPECT_EQ(sourcePort, sender.getLocalPort());
    sender.disconnect();
}
