// The game server's client of the social network against a hostile one on loopback: a reply of
// 300 MB (streamed from one small piece) is cut off at the reply limit, and replies nested
// 120,000 and 200,000 deep are refused; the worker answers each and goes on.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "server/social/SandboxSocialGraph.h"
#include "server/social/SocialReplies.h"

namespace {

// The brackets are opened and never closed, so the text is cut off as well as deep. With "{\"a\":"
// at depth 120,000 it is 8 + 5 * 120,000 = 600,008 bytes; with "[" it is 120,008.
std::string nestedReply(const char* open, size_t depth) {
    std::string text = "{\"data\":";
    for (size_t i = 0; i < depth; ++i)
        text += open;
    return text;
}

// The handlers run on the server's own threads while the test changes depth and reads handedOut,
// which is why both are atomic.
class HostileNetwork {
public:
    HostileNetwork() {
        // depth 0: /me streams 300 MB; otherwise both paths answer JSON nested that deep.
        server_.Get("/me", [this](const httplib::Request&, httplib::Response& response) {
            if (depth > 0)
                return response.set_content(nestedReply("{\"a\":", depth), "application/json");
            // Chunked, so no length is announced and the client can only notice the size while
            // reading. The provider is called again and again until it returns false.
            response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string piece = "{\"id\":\"" + std::string(65536, '1');
                // Counted before the write, so a piece whose write fails is included too.
                handedOut += piece.size();
                // A piece is 7 + 65,536 = 65,543 bytes, so 4,800 of them pass the 314,572,800 byte
                // mark if the client keeps reading.
                return offset < (300u << 20) && sink.write(piece.data(), piece.size());
            });
        });
        server_.Get("/me/apprequests", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(nestedReply("[", depth), "application/json");
        });
        // Bound before the thread starts, so url() has the real port as soon as the constructor
        // returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~HostileNetwork() {
        // listen_after_bind() returns only once the server is stopped; joining first would wait
        // forever.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::atomic<size_t> depth{0};
    std::atomic<size_t> handedOut{0};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace

TEST(ServerSocialGraph, AHugeOrDeeplyNestedReplyIsRefusedAndTheWorkerGoesOn) {
    HostileNetwork network;
    // The answers are handed straight back; the test waits on them with bounded futures.
    server::SandboxSocialGraph graph(network.url(), 10000, [](std::function<void()> work) { work(); });
    auto identify = [&] {
        // Shared, because a promise cannot be copied along with the callback, and it must live
        // until the answer comes.
        auto answer = std::make_shared<std::promise<server::SocialIdentity>>();
        graph.identify("token", [answer](server::SocialIdentity identity) { answer->set_value(identity); });
        auto future = answer->get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    };
    auto invitations = [&] {
        auto answer = std::make_shared<std::promise<server::SocialInvitations>>();
        graph.sentInvitations("token", [answer](server::SocialInvitations sent) { answer->set_value(sent); });
        auto future = answer->get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    };

    // depth is still 0 here, so this request gets the endless stream.
    const server::SocialIdentity cut = identify();
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("larger than " + std::to_string(server::SOCIAL_REPLY_MAX_BYTES)), std::string::npos)
        << cut.error;
    // The bound leaves room for data sent into socket buffers but not read by the client.
    EXPECT_LT(network.handedOut.load(), 64u << 20) << "the rest of the reply is never read";

    // The same graph serves all these requests after the cut reply, which shows that its worker
    // survived.
    for (size_t depth : {120000u, 200000u}) {
        SCOPED_TRACE(depth);
        network.depth = depth;
        const server::SocialIdentity identity = identify();
        EXPECT_FALSE(identity.ok);
        EXPECT_EQ(identity.error, "unreadable reply (HTTP 200)");
        const server::SocialInvitations sent = invitations();
        EXPECT_FALSE(sent.ok);
        EXPECT_EQ(sent.error, "unreadable reply (HTTP 200)");
    }
    graph.stop();
}
