#include "data/ContentConfig.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <sstream>

namespace {

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

ContentConfig& ContentConfig::shared() {
    static ContentConfig instance;
    return instance;
}

std::string ContentConfig::withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

std::string ContentConfig::parseBaseUrl(const std::string& configText) {
    std::istringstream lines(configText);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        if (equals != std::string::npos && trim(line.substr(0, equals)) == "content_url")
            return withoutTrailingSlash(trim(line.substr(equals + 1)));
    }
    return "";
}

std::string ContentConfig::getBaseUrl() {
    std::lock_guard<std::mutex> lock(mutex);
    if (resolved)
        return baseUrl;
    resolved = true;
    if (const char* fromEnvironment = std::getenv(ENVIRONMENT_VARIABLE); fromEnvironment && *fromEnvironment) {
        baseUrl = withoutTrailingSlash(fromEnvironment);
        return baseUrl;
    }
    auto& files = engine::FileUtils::shared();
    std::string path = files.fullPathForFilename(CONFIG_FILE);
    if (!path.empty()) {
        baseUrl = parseBaseUrl(files.getStringFromFile(path));
        if (baseUrl.empty())
            engine::log("%s has no content_url; using %s", path.c_str(), DEFAULT_BASE_URL);
    }
    if (baseUrl.empty())
        baseUrl = DEFAULT_BASE_URL;
    return baseUrl;
}

void ContentConfig::setBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex);
    baseUrl = withoutTrailingSlash(url);
    resolved = true;
}

void ContentConfig::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    baseUrl.clear();
    resolved = false;
}
