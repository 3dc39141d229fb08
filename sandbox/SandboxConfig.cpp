/*
 * Turns the command line into a SandboxConfig, starting from the defaults of the struct. The first
 * problem stops the reading and is returned as text in the result, so a caller checks
 * helpRequested and error before it uses the settings.
 */
#include "sandbox/SandboxConfig.h"

#include <cerrno>
#include <cstdlib>

namespace sandbox {
namespace {

// Accepts a whole decimal number from low to high and leaves `out` alone otherwise, so a refused
// option keeps its earlier value. The empty text needs its own test, since strtol would read it as
// 0 with nothing left over.
bool parseInt(const std::string& text, int low, int high, int& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno, so an old value must be cleared first. A text
    // such as "80a" is refused because `end` stops at the "a".
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string sandboxHelpText() {
    return "usage: quorvanta-sandbox [options]\n"
           "The outside services of the game (the social network, the store) over HTTP, for tests and play.\n"
           "  --listen ADDRESS       address to listen on (default 127.0.0.1)\n"
           "  --port N               TCP port (0: any free port; prints \"listening http=PORT\")\n"
           "  --data-dir DIR         folder of the SQLite database and the pictures\n"
           "  --token-seconds N      lifetime of an access token (default 3600)\n"
           "  --seed-password TEXT   password of the seeded accounts (default quorvanta)\n"
           "  --threads N            HTTP worker threads (default 8)\n"
           "  --store-key TEXT       key that signs the store's receipts (the game server's\n"
           "                         --store-receipt-key; default: the sandbox's own)\n"
           "  --help                 this text\n";
}

SandboxConfigResult loadSandboxConfig(const std::vector<std::string>& arguments) {
    SandboxConfigResult result;
    SandboxConfig& c = result.config;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--help" || flag == "-h") {
            result.helpRequested = true;
            return result;
        }
        // Both "--port=80" and "--port 80" give the key "--port" and the value "80". The split is
        // at the first "=", so "--store-key=a=b" keeps "a=b" as its value.
        std::string key = flag, value;
        size_t eq = flag.find('=');
        if (flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            key = flag.substr(0, eq);
            value = flag.substr(eq + 1);
        } else if (i + 1 < arguments.size()) {
            // The value is the next argument, and moving `i` here keeps the loop from reading it
            // again as an option.
            value = arguments[++i];
        } else {
            result.error = "missing value for " + flag;
            return result;
        }
        bool ok = true;
        if (key == "--listen")
            c.listen = value, ok = !value.empty();
        else if (key == "--port")
            ok = parseInt(value, 0, 65535, c.port);
        else if (key == "--data-dir")
            c.dataDir = value, ok = !value.empty();
        else if (key == "--token-seconds")
            ok = parseInt(value, 1, 365 * 86400, c.tokenSeconds);
        else if (key == "--seed-password")
            c.seedPassword = value, ok = !value.empty();
        else if (key == "--store-key")
            c.storeKey = value, ok = !value.empty();
        else if (key == "--threads")
            ok = parseInt(value, 1, 256, c.threads);
        else {
            result.error = "unknown option " + key;
            return result;
        }
        if (!ok) {
            result.error = "bad value '" + value + "' for " + key;
            return result;
        }
    }
    return result;
}

}  // namespace sandbox
