// The client's launch settings: where the game server and the content service are, the
// writable directory, the device and language overrides, screenshots, the automatic stop and
// the autoplay plan. Each comes from a key=value file (--config FILE or
// QUORVANTA_CLIENT_CONFIG), then a QUORVANTA_CLIENT_<KEY> environment variable, then a
// --KEY flag; flags win. Server and content left unset fall back to the core's own sources
// ("server.cfg", "content.cfg" and their environment variables).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace client {

struct ClientOptions {
    bool headless = false;
    std::string serverHost;           // empty: the core's own server settings
    unsigned short serverPort = 0;
    std::string contentUrl;           // empty: the core's own content address
    std::string dataDir;              // empty: the platform's writable directory
    std::string deviceId;             // empty: the host's own identifier
    int language = -1;                // -1: the language dialog asks on a first start
    std::string screenshotsDir;       // empty: no screenshots
    double quitAfterSeconds = 0.0;    // 0: run until the window closes
    std::string autoplayPlan;         // empty: a person plays
    std::string resourceDir;          // empty: the resources the build was made with
    std::string sandboxUrl;           // empty: the social network's default address
    std::string fanPage;              // empty: the game's page on that social network
    // The account a headless social sign-in fills the login form with (a seeded sandbox
    // account by default); with a window the browser shows the form to the player.
    std::string socialAccount = "linh@sandbox.test";
    std::string socialPassword = "quorvanta";
};

struct ClientOptionsResult {
    ClientOptions options;
    std::string error;  // a message for the user; the client stops when it is not empty
    bool helpRequested = false;
};

// Reads the settings file, the environment and the arguments (without the program name).
// `knownPlans` are the autoplay plans a value of --autoplay may name.
ClientOptionsResult loadClientOptions(const std::vector<std::string>& arguments,
                                      const std::map<std::string, std::string>& environment,
                                      const std::vector<std::string>& knownPlans);

// Applies one setting by its key (the flag without "--"); false with an error otherwise.
bool applyClientSetting(ClientOptions& options, const std::string& key, const std::string& value,
                        const std::vector<std::string>& knownPlans, std::string& error);

std::string clientHelpText(const std::vector<std::string>& knownPlans);

// The process environment as a map, for loadClientOptions.
std::map<std::string, std::string> processEnvironment();

}  // namespace client
