// The end of a desktop sign-in: a one-shot HTTP listener on 127.0.0.1 (any free port) that the
// social network's login page redirects to with the access token, the way desktop programs
// sign in to a web service. The answer (token or error) is handed to the main thread once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace plugin {

class LoopbackRedirect {
public:
    using Done = std::function<void(bool ok, const std::string& token, long expiresIn, const std::string& error)>;
    // The error of a redirect that brought neither a token nor an error of its own.
    static constexpr char NO_TOKEN[] = "no access token in the redirect";

    LoopbackRedirect();
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    // Listens for one redirect carrying `state`; returns the redirect address, or "" when no port
    // could be bound. A redirect with another state is answered with an error and ignored.
    std::string start(const std::string& state, Done done);
    // Stops listening and joins the listener (main thread; never from `done`'s own listener).
    void stop();
    bool listening() const;

private:
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    mutable std::mutex mutex_;
    bool answered_ = false;
};

}  // namespace plugin
