// quorvanta-server: the game protocol on --game-port and the content web service on
// --http-port until SIGINT or SIGTERM.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "server/ServerApp.h"

extern char** environ;

namespace {

// Each player holds a descriptor, and the soft limit is often far below the hard one: the soft
// limit goes up to the hard one, which only the administrator sets.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    engine::log("server: descriptor limit %llu", static_cast<unsigned long long>(limit.rlim_cur));
}

}  // namespace

int main(int argc, char** argv) {
    // The signals are taken on this thread only, so no other thread is interrupted by
    // them; blocked first, before any thread exists.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails (the storage reports the failed commit) instead of
    // the signal ending the server.
    std::signal(SIGXFSZ, SIG_IGN);

    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t eq = text.find('=');
        if (eq != std::string::npos && text.rfind("QUORVANTA_", 0) == 0) environment[text.substr(0, eq)] = text.substr(eq + 1);
    }
    server::ConfigResult settings = server::loadServerConfig(arguments, environment);
    if (settings.helpRequested) {
        std::fputs(server::helpText().c_str(), stdout);
        return 0;
    }
    if (!settings.error.empty()) {
        std::fprintf(stderr, "quorvanta-server: %s (see --help)\n", settings.error.c_str());
        return 2;
    }
    raiseDescriptorLimit();

    server::ServerApp app(settings.config);
    try {
        app.start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvanta-server: %s\n", error.what());
        return 1;
    }
    // The log line first: whoever waits for "listening" finds the start fully logged.
    engine::log("server: game protocol on %s:%d (at most %d connections), content on http://%s:%d/",
                settings.config.listen.c_str(), app.gamePort(), app.maxConnections(), settings.config.listen.c_str(),
                app.httpPort());
    std::printf("listening game=%d http=%d\n", app.gamePort(), app.httpPort());
    std::fflush(stdout);

    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {}
    engine::log("server: %s received, stopping", received == SIGINT ? "SIGINT" : "SIGTERM");
    app.stop();
    return 0;
}
