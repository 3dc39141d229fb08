// Property lists (the chat phrases and emoticon codes): the engine's reader must refuse or read
// any input, and what it reads must survive a write and a second read unchanged.
#include "engine/platform/PropertyList.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::Value value;
    std::string error;
    if (!engine::PropertyList::parse(reinterpret_cast<const char*>(data), size, value, error))
        return 0;
    if (value.getType() != engine::Value::Type::VECTOR && value.getType() != engine::Value::Type::MAP)
        return 0;
    std::string written = engine::PropertyList::serialize(value);
    engine::Value again;
    if (!engine::PropertyList::parse(written.data(), written.size(), again, error))
        std::abort();
    if (engine::PropertyList::serialize(again) != written)
        std::abort();
    return 0;
}
