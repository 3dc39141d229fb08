/*
 * Settles the content service's address once and hands out copies of it. getBaseUrl() tries the
 * sources in turn and keeps the first usable result, while setBaseUrl() and reset() overwrite or
 * forget it. These three share one mutex, so they may be called from different threads.
 */
#include "data/ContentConfig.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsText.h"

#include <cstdlib>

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
    for (const engine::SettingsLine& setting : engine::parseSettingsText(configText)) {
        // The first content_url line decides, even if its value is empty; getBaseUrl() then uses
        // the default.
        if (setting.hasEquals && setting.key == "content_url")
            return withoutTrailingSlash(setting.value);
    }
    return "";
}

std::string ContentConfig::getBaseUrl() {
    std::lock_guard<std::mutex> lock(mutex);
    if (resolved)
        return baseUrl;
    resolved = true;
    // A variable that is set but empty counts as unset.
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
