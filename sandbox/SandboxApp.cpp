/*
 * Builds the sandbox from its settings and runs it. start() creates the data folder, opens the
 * database in it, prepares the areas with their routes, binds the port and gives the accept loop a
 * thread of its own. stop() takes this down in the opposite order, because the route handlers use
 * the areas and the areas use the database.
 */
#include "sandbox/SandboxApp.h"

#include <httplib.h>

#include <filesystem>
#include <stdexcept>

#include "engine/base/Log.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/ServiceArea.h"
#include "sandbox/social/SocialArea.h"
#include "sandbox/store/StoreArea.h"

namespace sandbox {

SandboxApp::SandboxApp(SandboxConfig config) : config_(std::move(config)) {}

SandboxApp::~SandboxApp() {
    stop();
}

int SandboxApp::start() {
    std::error_code error;
    std::filesystem::create_directories(config_.dataDir, error);
    if (error)
        throw std::runtime_error("cannot create data folder " + config_.dataDir + ": " + error.message());
    database_ = std::make_unique<SandboxDatabase>(config_.dataDir + "/sandbox.sqlite");
    // A new area is one more line here, with its own folder of sources.
    areas_.push_back(std::make_unique<SocialArea>(config_));
    areas_.push_back(std::make_unique<StoreArea>(config_));

    http_ = std::make_unique<httplib::Server>();
    int threads = config_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    http_->set_keep_alive_timeout(5);
    // A shared photo is the largest request.
    http_->set_payload_max_length(8 * 1024 * 1024);
    http_->Get("/health", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok\n", "text/plain");
    });
    for (auto& area : areas_) {
        area->prepare(*database_, config_.dataDir);
        area->addRoutes(*http_);
        engine::log("sandbox: %s ready", area->name());
    }
    http_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        engine::log("sandbox: %s %s -> %d", request.method.c_str(), request.path.c_str(), response.status);
    });
    // bind_to_any_port returns the port it picked, or a negative number on failure. bind_to_port
    // only reports success, so the requested port or -1 becomes the result.
    int bound = config_.port == 0 ? http_->bind_to_any_port(config_.listen.c_str())
                                  : (http_->bind_to_port(config_.listen.c_str(), config_.port) ? config_.port : -1);
    if (bound < 0)
        throw std::runtime_error("cannot listen on " + config_.listen + ":" + std::to_string(config_.port));
    // The port is bound before the thread starts, so a failed bind is thrown to the caller of
    // start().
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    return bound;
}

void SandboxApp::stop() {
    // This ends listen_after_bind(); otherwise the join below would wait forever. On a second call
    // http_ is null and the thread is no longer joinable.
    if (http_)
        http_->stop();
    if (thread_.joinable())
        thread_.join();
    http_.reset();
    areas_.clear();
    database_.reset();
}

}  // namespace sandbox
