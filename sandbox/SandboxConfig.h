// The sandbox's settings, from its command line: where it listens, where it keeps its database
// and generated pictures, how long an access token lives, and the password of the seeded
// accounts.
#pragma once

#include <string>
#include <vector>

#include "server/store/StoreReceipt.h"

namespace sandbox {

struct SandboxConfig {
    std::string listen = "127.0.0.1";
    int port = 8090;  // 0: any free port
    std::string dataDir = "quorvanta-sandbox-data";
    int tokenSeconds = 3600;
    // Every seeded account signs in with this password (a setting, so a shared run can change it).
    std::string seedPassword = "quorvanta";
    int threads = 8;
    // The key the store signs receipts with; the game server checks them with the same key.
    std::string storeKey = store::DEFAULT_RECEIPT_KEY;
};

struct SandboxConfigResult {
    SandboxConfig config;
    std::string error;
    bool helpRequested = false;
};

SandboxConfigResult loadSandboxConfig(const std::vector<std::string>& arguments);
std::string sandboxHelpText();

}  // namespace sandbox
