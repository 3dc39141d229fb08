#include "msocket/ServerConfig.h"

#include <cstdlib>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace msocket {

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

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
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            engine::log("ServerConfig: %s:%d has no '=': %s", origin.c_str(), number, line.c_str());
            continue;
        }
        const std::string key = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        if (key == "host") {
            if (isValidHost(value)) {
                host = value;
            } else {
                engine::log("ServerConfig: %s:%d has an invalid host: %s", origin.c_str(), number, value.c_str());
            }
        } else if (key == "port") {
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
    if (const char* value = std::getenv(HOST_VARIABLE)) {
        const std::string text = trim(value);
        if (isValidHost(text)) {
            host = text;
        } else {
            engine::log("ServerConfig: %s is not a host: %s", HOST_VARIABLE, value);
        }
    }
    if (const char* value = std::getenv(PORT_VARIABLE)) {
        if (const unsigned short parsed = parsePort(trim(value))) {
            port = parsed;
        } else {
            engine::log("ServerConfig: %s is not a port: %s", PORT_VARIABLE, value);
        }
    }
}

unsigned short ServerConfig::parsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= 1 && value <= 65535 ? static_cast<unsigned short>(value) : 0;
}

}  // namespace msocket
