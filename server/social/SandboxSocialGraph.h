// The social graph over HTTP (the sandbox's social network, or any service speaking the same
// API), asked on a worker thread of its own; each answer is handed to `post`, which runs it on
// the game loop. stop() drops what is still queued and joins the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "server/social/SocialGraph.h"

namespace server {

class SandboxSocialGraph : public SocialGraph {
public:
    using Post = std::function<void(std::function<void()>)>;
    SandboxSocialGraph(std::string baseUrl, int timeoutMs, Post post);
    ~SandboxSocialGraph() override;

    void identify(const std::string& accessToken, std::function<void(SocialIdentity)> done) override;
    void sentInvitations(const std::string& accessToken, std::function<void(SocialInvitations)> done) override;
    void stop();

private:
    struct Reply {
        int status = 0;  // 0: no answer
        std::string body;
        std::string error;
    };
    Reply get(const std::string& path, const std::string& accessToken);
    void enqueue(std::function<void()> job);
    void run();

    std::string scheme_host_;
    std::string prefix_;
    int timeoutMs_;
    Post post_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace server
