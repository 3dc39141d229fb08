// quorvanta-sandbox: the outside services of the game on one HTTP port until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "sandbox/SandboxApp.h"

// Exits with 0 after help or a normal stop, 2 for a bad command line and 1 when the sandbox cannot
// start.
int main(int argc, char** argv) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before any thread exists, because new threads inherit the mask. They
    // then stay pending for sigwait below and do not end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process.
    std::signal(SIGPIPE, SIG_IGN);

    sandbox::SandboxConfigResult settings = sandbox::loadSandboxConfig(std::vector<std::string>(argv + 1, argv + argc));
    if (settings.helpRequested) {
        std::fputs(sandbox::sandboxHelpText().c_str(), stdout);
        return 0;
    }
    if (!settings.error.empty()) {
        std::fprintf(stderr, "quorvanta-sandbox: %s (see --help)\n", settings.error.c_str());
        return 2;
    }
    sandbox::SandboxApp app(settings.config);
    int port = 0;
    try {
        port = app.start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvanta-sandbox: %s\n", error.what());
        return 1;
    }
    std::printf("listening http=%d\n", port);
    // Output to a pipe is buffered, so a program waiting for the port would not see the line
    // without this.
    std::fflush(stdout);
    engine::log("sandbox: serving on http://%s:%d/", settings.config.listen.c_str(), port);
    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {
    }
    engine::log("sandbox: %s received, stopping", received == SIGINT ? "SIGINT" : "SIGTERM");
    app.stop();
    return 0;
}
