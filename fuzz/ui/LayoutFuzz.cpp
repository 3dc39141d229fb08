// Layout files come with the content: any bytes must give a tree or a log line, never a crash.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/ui/LayoutLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string json(reinterpret_cast<const char*>(data), size);
    engine::ui::LayoutLoader::createNodeFromString(json, "fuzz.json");
    engine::AutoreleasePool::current().drain();
    return 0;
}
