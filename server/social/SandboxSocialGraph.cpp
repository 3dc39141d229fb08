/*
 * Puts questions to a social network over HTTP from one worker thread, so callers do not wait for
 * the network. identify() and sentInvitations() queue a closure; run() takes closures in order,
 * get() makes the request, and the parsed answer goes to the callback through post_. The queue and
 * the stop flag are shared under mutex_. A reply status of 0 means that no usable answer came, and
 * error then says why.
 */
#include "server/social/SandboxSocialGraph.h"

#include <httplib.h>
#include <pthread.h>

#include "engine/base/Log.h"
#include "server/social/SocialReplies.h"

namespace server {
namespace {

// Beyond this many waiting questions the service is treated as down, so a stalled social
// network cannot pile up memory.
constexpr size_t MAX_QUEUED = 1000;

}  // namespace

SandboxSocialGraph::SandboxSocialGraph(std::string baseUrl, int timeoutMs, Post post)
    : timeoutMs_(timeoutMs), post_(std::move(post)) {
    // Paths passed to get() begin with a slash, so trailing ones are removed to avoid doubling it.
    while (!baseUrl.empty() && baseUrl.back() == '/')
        baseUrl.pop_back();
    size_t hostStart = baseUrl.find("://");
    size_t pathStart = baseUrl.find('/', hostStart == std::string::npos ? 0 : hostStart + 3);
    scheme_host_ = pathStart == std::string::npos ? baseUrl : baseUrl.substr(0, pathStart);
    prefix_ = pathStart == std::string::npos ? "" : baseUrl.substr(pathStart);
    // Started last, because the worker reads the address parts without a lock.
    worker_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qv-social");
        run();
    });
}

SandboxSocialGraph::~SandboxSocialGraph() {
    stop();
}

void SandboxSocialGraph::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Waiting questions are discarded without calling their callbacks. One already running is
        // finished first, so the join can last as long as its request, and post_ must stay usable
        // until then.
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SandboxSocialGraph::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // The running question has left the queue and does not count: with 1000 waiting, the next
        // is dropped and its callback is not called.
        if (!stopping_ && jobs_.size() < MAX_QUEUED) {
            jobs_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    engine::log("social: too many questions waiting for the social network; one is dropped");
}

void SandboxSocialGraph::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so questions can be queued during a slow request.
        job();
    }
}

SandboxSocialGraph::Reply SandboxSocialGraph::get(const std::string& path, const std::string& accessToken) {
    Reply reply;
    httplib::Client client(scheme_host_);
    // 2500 ms becomes 2 s and 500000 µs. The limit applies to connecting, reading and writing
    // separately, so a whole request may take longer.
    time_t seconds = timeoutMs_ / 1000;
    time_t micros = (timeoutMs_ % 1000) * 1000;
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
    // The token goes in a header, never in an address that a log might keep.
    httplib::Headers headers = {{"Authorization", "Bearer " + accessToken}};
    // The body is taken as it arrives and the transfer cut at the reply limit, so a huge reply
    // never sits in memory whole.
    bool tooLarge = false;
    httplib::Result result = client.Get(
        (prefix_ + path).c_str(), headers,
        [&](const httplib::Response&) { return true; },
        [&](const char* data, size_t length) {
            // Checked before appending, so a body of exactly the limit still passes.
            if (reply.body.size() + length > SOCIAL_REPLY_MAX_BYTES) {
                tooLarge = true;
                return false;
            }
            reply.body.append(data, length);
            return true;
        });
    // Must come before the test of result: cutting the transfer also makes result an error, which
    // would be reported as an unreachable network.
    if (tooLarge) {
        reply.body.clear();
        reply.error = "social network reply larger than " + std::to_string(SOCIAL_REPLY_MAX_BYTES) + " bytes refused";
        engine::log("social: %s (%s)", reply.error.c_str(), path.c_str());
        return reply;
    }
    if (!result) {
        reply.error = "social network unreachable (" + httplib::to_string(result.error()) + ")";
        return reply;
    }
    // HTTP error statuses count as answers too and go to the parser with their body.
    reply.status = result->status;
    return reply;
}

void SandboxSocialGraph::identify(const std::string& accessToken, std::function<void(SocialIdentity)> done) {
    // The token is copied into the closure, since the caller's string may be gone when the worker
    // gets to it.
    enqueue([this, accessToken, done = std::move(done)] {
        Reply reply = get("/me?fields=id,name", accessToken);
        SocialIdentity identity;
        if (reply.status == 0)
            identity.error = reply.error;
        else
            identity = parseIdentity(reply.status, reply.body);
        post_([done, identity] { done(identity); });
    });
}

void SandboxSocialGraph::sentInvitations(const std::string& accessToken, std::function<void(SocialInvitations)> done) {
    enqueue([this, accessToken, done = std::move(done)] {
        Reply reply = get("/me/apprequests", accessToken);
        SocialInvitations invitations;
        if (reply.status == 0)
            invitations.error = reply.error;
        else
            invitations = parseInvitations(reply.status, reply.body);
        post_([done, invitations] { done(invitations); });
    });
}

}  // namespace server
