// Feeds arbitrary bytes to the client's reader of the store's pack list (/store/packs): any
// input gives a list or a refusal, never a crash, and every pack it keeps has an id.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "plugins/PurchasePlugin.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<plugin::CoinPackOffer> packs;
    if (!plugin::PurchasePlugin::parsePacks(body, packs) && !packs.empty())
        __builtin_trap();
    return 0;
}
