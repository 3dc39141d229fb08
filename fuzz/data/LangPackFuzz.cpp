// Language lists ("lang.pack"): any input yields a list or nothing, never a crash, and every
// flag file name is built from the numeric id alone.
#include "data/LanguagePack.h"
#include "engine/base/Log.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine::setLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LanguagePack pack;
    pack.loadFromText(std::string(reinterpret_cast<const char*>(data), size));
    for (auto* info : pack.languages)
        if (info->imageFile != std::to_string(info->id) + ".png")
            std::abort();
    return 0;
}
