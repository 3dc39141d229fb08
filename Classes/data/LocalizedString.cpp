#include "data/LocalizedString.h"

#include "data/ContentLimits.h"
#include "data/LanguagePack.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

// Lookups run on the main thread and the start-up flow purges from its worker while no lookup
// runs; the lock only makes that hand-over safe, it orders nothing.
std::mutex cacheMutex;
std::map<std::string, std::string> cache;

void trimBlanks(std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

void trimFront(std::string& text, char c) {
    size_t begin = text.find_first_not_of(c);
    text.erase(0, begin == std::string::npos ? text.size() : begin);
}

void trimBack(std::string& text, char c) {
    size_t end = text.find_last_not_of(c);
    text.erase(end == std::string::npos ? 0 : end + 1);
}

// Every backslash followed by "n" becomes a line break.
std::string withLineBreaks(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

namespace localized {

// The loop runs once more when start equals the size, so empty text counts as one empty line,
// which is skipped for lack of "=". The last line needs no line break: end becomes the size and
// start moves past it.
std::string parseLocalizedText(const std::string& text, std::map<std::string, std::string>& entries, const char* key) {
    std::string found;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find("/*") != std::string::npos || line.find("//") != std::string::npos)
            continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // The character just before "=" is the space of  "KEY" = "value";
        std::string name = line.substr(0, equals == 0 ? 0 : equals - 1);
        std::string value = line.substr(equals + 1);
        trimBlanks(name);
        trimFront(name, '"');
        trimBack(name, '"');
        // The order matters: in "Hi"; the semicolon hides the closing quote, so it has to go
        // before the quote can be trimmed. Line breaks are decoded last, on the bare value.
        trimBlanks(value);
        trimFront(value, '"');
        trimBack(value, ';');
        trimBack(value, '"');
        value = withLineBreaks(value);
        if (key && name == key)
            found = value;
        // emplace keeps an existing entry, while found above is overwritten by each later
        // occurrence.
        entries.emplace(name, value);
    }
    return found;
}

std::string localizedFileFor(int langId) {
    auto& files = engine::FileUtils::shared();
    std::string name = std::to_string(langId) + ".localized";
    std::string writable = files.getWritablePath() + name;
    std::error_code error;
    if (files.isFileExist(writable) && std::filesystem::file_size(writable, error) > contentlimits::LOCALIZED_TEXT_MAX_BYTES &&
        !error) {
        // Never downloaded so large: a damaged kept file, read at every start. It goes, and the
        // language counts as not installed until its texts come again.
        files.removeFile(writable);
        engine::log("%s is larger than %zu bytes; dropped, to be downloaded again", name.c_str(),
                    contentlimits::LOCALIZED_TEXT_MAX_BYTES);
    }
    if (files.isFileExist(writable))
        return writable;
    std::string resource = files.fullPathForFilename(name);
    if (!resource.empty())
        return resource;
    return files.fullPathForFilename(langId == 1 ? "1.localized" : "2.localized");
}

}  // namespace localized

std::string LocalizedString(const char* key, const char* /*comment*/) {
    if (!key)
        return "";
    // Held through the file read and the parsing as well. The mutex is not recursive, so nothing
    // called from here may look up a text or purge.
    std::lock_guard<std::mutex> lock(cacheMutex);
    // An empty map stands for "not loaded yet". A file that yields no entries therefore gets read
    // again at the next lookup.
    if (!cache.empty()) {
        auto entry = cache.find(key);
        return entry != cache.end() && !entry->second.empty() ? entry->second : std::string(key);
    }
    // The language list is read before the texts, as the installer expects.
    LanguagePack::shared();
    std::string path = localized::localizedFileFor(qozuser::UserData::shared()->langId);
    if (path.empty())
        return key;
    std::string value = localized::parseLocalizedText(engine::FileUtils::shared().getStringFromFile(path), cache, key);
    return value.empty() ? std::string(key) : value;
}

void PurgeLocalizedStringCache() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.clear();
}
