/*
 * Waits for the browser on a local port and passes what its redirect carried to the main thread.
 * start() ends an earlier listener, binds a port, launches the listening thread and returns once
 * the server runs. The request handler works on the server's own worker, so it checks and sets
 * answered_ under mutex_, and only the first redirect with the right state reaches `done`.
 */
#include "plugins/LoopbackRedirect.h"

#include <httplib.h>

#include <chrono>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

namespace plugin {
namespace {

const char* const SIGNED_IN_PAGE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Quorvanta</title></head>"
    "<body style=\"font-family:sans-serif;background:#281a60;color:#fff;text-align:center;padding-top:80px\">"
    "<h2>You are signed in.</h2><p>You can close this page and go back to Quorvanta.</p></body></html>";

}  // namespace

LoopbackRedirect::LoopbackRedirect() = default;

LoopbackRedirect::~LoopbackRedirect() {
    stop();
}

bool LoopbackRedirect::listening() const {
    return http_ != nullptr;
}

std::string LoopbackRedirect::start(const std::string& state, Done done) {
    stop();
    answered_ = false;
    http_ = std::make_unique<httplib::Server>();
    http_->new_task_queue = [] { return new httplib::ThreadPool(1); };
    http_->set_read_timeout(5, 0);
    http_->Get("/callback", [this, state, done](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("state") != state) {
            response.status = 400;
            response.set_content("This sign-in was not started by the game.\n", "text/plain");
            engine::log("##FB sign-in redirect with an unknown state ignored");
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // A repeated redirect, such as a reloaded page, gets a page but never a second call of
            // `done`.
            if (answered_) {
                response.set_content(SIGNED_IN_PAGE, "text/html; charset=utf-8");
                return;
            }
            answered_ = true;
        }
        std::string token = request.get_param_value("access_token");
        std::string error = request.get_param_value("error");
        long expiresIn = 0;
        try {
            // stol throws on a missing, non-numeric or too large value; each of these gives 0,
            // while "3600" gives 3600.
            expiresIn = std::stol(request.get_param_value("expires_in"));
        } catch (const std::exception&) {
            expiresIn = 0;
        }
        bool ok = !token.empty();
        if (!ok && error.empty())
            error = NO_TOKEN;
        response.set_content(ok ? SIGNED_IN_PAGE : "Sign-in failed.\n", ok ? "text/html; charset=utf-8" : "text/plain");
        // Run here, a `done` that calls stop() would wait for the very worker it runs on.
        engine::Director::shared().getScheduler()->performFunctionInMainThread(
            [done, ok, token, expiresIn, error] { done(ok, token, expiresIn, error); });
    });
    int port = http_->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        http_.reset();
        return {};
    }
    // The wait below lasts at most 200 times 5 ms, one second.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // A stop() before the listener runs would be lost, so start() returns once it runs.
    for (int i = 0; i < 200 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

void LoopbackRedirect::stop() {
    // Stopping the server lets its thread return; the server may go only after the join, because
    // the thread still uses it.
    if (http_)
        http_->stop();
    if (thread_.joinable())
        thread_.join();
    http_.reset();
}

}  // namespace plugin
