/*
 * Builds the server address in layers: the built-in defaults, then the settings file, then the
 * environment. Each layer overwrites only what it holds in valid form, so a rejected value is
 * logged and the earlier one stays. load applies the environment last, which gives it the final
 * word.
 */
#include "msocket/ServerConfig.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsText.h"

namespace msocket {

namespace {

using engine::trimBlanks;

// Checks the form only. No lookup is made, so a misspelt name passes.
bool isValidHost(const std::string& host) {
    return !host.empty() && host.find_first_of(" \t") == std::string::npos;
}

}  // namespace

ServerConfig ServerConfig::load() {
    ServerConfig config;
    auto& files = engine::FileUtils::shared();
    const std::string path = files.fullPathForFilename(FILE_NAME);
    if (path.empty()) {
        engine::log("ServerConfig: no %s found, using %s:%u", FILE_NAME, config.host.c_str(), config.port);
    } else {
        config.applyText(files.getStringFromFile(path), path);
    }
    config.applyEnvironment();
    return config;
}

void ServerConfig::applyText(const std::string& text, const std::string& origin) {
    for (const engine::SettingsLine& setting : engine::parseSettingsText(text)) {
        const int number = setting.number;
        if (!setting.hasEquals) {
            engine::log("ServerConfig: %s:%d has no '=': %s", origin.c_str(), number, setting.key.c_str());
            continue;
        }
        const std::string& key = setting.key;
        const std::string& value = setting.value;
        // When a key appears on several lines, the last valid one wins.
        if (key == "host") {
            if (isValidHost(value)) {
                host = value;
            } else {
                engine::log("ServerConfig: %s:%d has an invalid host: %s", origin.c_str(), number, value.c_str());
            }
        } else if (key == "port") {
            // parsePort returns 0 for bad text, which works as a failure mark because 0 is outside
            // the accepted range.
            if (const unsigned short parsed = parsePort(value)) {
                port = parsed;
            } else {
                engine::log("ServerConfig: %s:%d has an invalid port: %s", origin.c_str(), number, value.c_str());
            }
        } else {
            engine::log("ServerConfig: %s:%d has an unknown key: %s", origin.c_str(), number, key.c_str());
        }
    }
}

void ServerConfig::applyEnvironment() {
    // The value is trimmed before the check, so blanks around it do no harm, while the log line
    // shows it as it was set.
    if (const char* value = std::getenv(HOST_VARIABLE)) {
        const std::string text = trimBlanks(value);
        if (isValidHost(text)) {
            host = text;
        } else {
            engine::log("ServerConfig: %s is not a host: %s", HOST_VARIABLE, value);
        }
    }
    if (const char* value = std::getenv(PORT_VARIABLE)) {
        if (const unsigned short parsed = parsePort(trimBlanks(value))) {
            port = parsed;
        } else {
            engine::log("ServerConfig: %s is not a port: %s", PORT_VARIABLE, value);
        }
    }
}

unsigned short ServerConfig::parsePort(const std::string& text) {
    // Five digits at most keep strtol far from overflow, and the digit test refuses the signs and
    // leading blanks strtol would accept. "70000" passes here and becomes 0 in the range check
    // below; "06868" gives 6868.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= 1 && value <= 65535 ? static_cast<unsigned short>(value) : 0;
}

}  // namespace msocket
