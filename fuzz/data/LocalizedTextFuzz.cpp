// Texts files: the line parser must accept any bytes, and a key it stores never holds a line break.
#include "data/LocalizedString.h"

#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> entries;
    localized::parseLocalizedText(text, entries, "KEY");
    for (const auto& [key, value] : entries)
        if (key.find('\n') != std::string::npos || value.find("\\n") != std::string::npos)
            std::abort();
    return 0;
}
