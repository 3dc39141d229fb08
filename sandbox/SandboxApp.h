// The whole sandbox in one object: the database, the service areas and the HTTP service on its
// own thread. main() runs one; tests may run one in-process.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "sandbox/SandboxConfig.h"

namespace httplib {
class Server;
}

namespace sandbox {

class SandboxDatabase;
class ServiceArea;

class SandboxApp {
public:
    explicit SandboxApp(SandboxConfig config);
    ~SandboxApp();
    SandboxApp(const SandboxApp&) = delete;
    SandboxApp& operator=(const SandboxApp&) = delete;

    // Opens the database, prepares every area and starts listening; throws with a readable
    // message. Returns the bound port.
    int start();
    // Stops serving and joins the HTTP thread. Safe to call twice.
    void stop();

private:
    SandboxConfig config_;
    std::unique_ptr<SandboxDatabase> database_;
    std::vector<std::unique_ptr<ServiceArea>> areas_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
};

}  // namespace sandbox
