/*
 * Turns the settings file, the environment and the command line into one ClientOptions. A single
 * table ties each key to its help text and to a setter that checks the value, and all three
 * sources go through applyClientSetting, so a value is judged alike wherever it comes from.
 * loadClientOptions applies the sources from weakest to strongest, each overwriting the fields set
 * before it, and stops at the first error. The same table produces the variable names and the help
 * text, so a new setting needs only a field, a table row and, where no existing setter fits, a new
 * one.
 */
#include "ClientOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "engine/platform/SettingsText.h"
#include "msocket/ServerConfig.h"

extern char** environ;

namespace client {
namespace {

// Names the settings file and is looked up separately. It shares the prefix below without a clash
// because the table has no "config" key.
constexpr char CONFIG_VARIABLE[] = "QUORVANTA_CLIENT_CONFIG";
constexpr char VARIABLE_PREFIX[] = "QUORVANTA_CLIENT_";
// A run longer than a day is a typo, not a plan.
constexpr double MAX_QUIT_AFTER_SECONDS = 86400.0;

// One row of the table. The setter gets the options, the raw value, the known plan names and a
// place for the reason of a refusal; it returns false when it refuses, and the caller adds the key
// and value to the message.
struct Setting {
    const char* key;
    const char* valueName;  // empty for a switch
    const char* help;
    std::function<bool(ClientOptions&, const std::string&, const std::vector<std::string>&, std::string&)> set;
};

// Splits at the last colon, so a host that itself contains colons stays whole: "::1:7000" gives
// host "::1" and port 7000. A colon at position 0 means an empty host and is refused. Host and
// port are stored together only after both checks, so a refused value leaves the earlier pair
// intact.
bool setServer(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        error = "expected HOST:PORT";
        return false;
    }
    // Zero is taken as the sign of an unusable port, so it can never be chosen as one.
    const unsigned short port = msocket::ServerConfig::parsePort(value.substr(colon + 1));
    if (port == 0) {
        error = "the port must be a number from 1 to 65535";
        return false;
    }
    o.serverHost = value.substr(0, colon);
    o.serverPort = port;
    return true;
}

bool isWebAddress(const std::string& value, std::string& error) {
    const bool http = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
    if (!http || value.find_first_of(" \t\r\n") != std::string::npos || value.size() <= 8) {
        error = "expected an http:// or https:// address";
        return false;
    }
    return true;
}

bool setContent(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    if (!isWebAddress(value, error))
        return false;
    o.contentUrl = value;
    return true;
}

bool setSandbox(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    if (!isWebAddress(value, error))
        return false;
    o.sandboxUrl = value;
    return true;
}

// Shared by the plain text settings; the member pointer says which field to fill. An empty value
// is refused because an empty field already means "not set", so a setting given without content is
// reported rather than ignored.
bool setText(std::string ClientOptions::*field, ClientOptions& o, const std::string& value, std::string& error) {
    if (value.empty()) {
        error = "the value is empty";
        return false;
    }
    o.*field = value;
    return true;
}

bool setLanguage(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a number: "2x" stops the parse at "x" and is refused. errno catches
    // numbers too large for a long, and the upper bound keeps the cast to int below from losing
    // digits.
    if (value.empty() || *end != '\0' || errno != 0 || id < 1 || id > 1000000) {
        error = "expected a language id (a whole number from 1)";
        return false;
    }
    o.language = static_cast<int>(id);
    return true;
}

bool setQuitAfter(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(value.c_str(), &end);
    // strtod also accepts "nan" and "inf". A NaN would pass both range tests, since every
    // comparison with it is false, so isfinite is what keeps it out.
    if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds <= 0.0 ||
        seconds > MAX_QUIT_AFTER_SECONDS) {
        error = "expected a number of seconds above 0 and at most 86400";
        return false;
    }
    o.quitAfterSeconds = seconds;
    return true;
}

// The plan must be one of the names handed in by the caller, which keeps this code independent of
// the autoplay itself. A refusal lists the known names.
bool setAutoplay(ClientOptions& o, const std::string& value, const std::vector<std::string>& plans, std::string& error) {
    if (std::find(plans.begin(), plans.end(), value) == plans.end()) {
        error = "unknown plan (known:";
        for (const std::string& plan : plans) {
            error += " " + plan;
        }
        error += ")";
        return false;
    }
    o.autoplayPlan = value;
    return true;
}

// Accepts the spellings a file or variable may use, in lower case only. A flag without a value
// arrives here as "on", and "off" lets a stronger source undo a weaker one.
bool setHeadless(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    if (value == "1" || value == "true" || value == "on" || value == "yes") {
        o.headless = true;
    } else if (value == "0" || value == "false" || value == "off" || value == "no") {
        o.headless = false;
    } else {
        error = "expected on or off";
        return false;
    }
    return true;
}

// Gives setText the signature the table needs, with the field fixed at compile time, so that one
// function serves all the plain text rows.
template <std::string ClientOptions::*Field>
bool setTextField(ClientOptions& o, const std::string& value, const std::vector<std::string>&, std::string& error) {
    return setText(Field, o, value, error);
}

// Built on first use and kept for the life of the process, so pointers to its rows stay valid. The
// order of the rows is the order of the help text and of the environment checks. An empty
// valueName marks a switch, which takes no following argument.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = {
        {"headless", "", "run without a window (the headless backend)", setHeadless},
        {"server", "HOST:PORT", "the game server", setServer},
        {"content", "URL", "base address of the content web service", setContent},
        {"data-dir", "DIR", "the writable directory (two folders: two players on one machine)",
         setTextField<&ClientOptions::dataDir>},
        {"device-id", "ID", "the device identifier sent with a device login", setTextField<&ClientOptions::deviceId>},
        {"language", "ID", "the language chosen on a first start", setLanguage},
        {"screenshots", "DIR", "write DIR/NNN-ScreenName.png after each screen change",
         setTextField<&ClientOptions::screenshotsDir>},
        {"quit-after", "SECONDS", "stop after this many seconds", setQuitAfter},
        {"autoplay", "PLAN", "play the plan through the screens by itself", setAutoplay},
        {"sandbox", "URL", "base address of the social network (quorvanta-sandbox)", setSandbox},
        {"fan-page", "URL", "the fan page the like reward and the information window open (default: the game's page on the social network)",
         setTextField<&ClientOptions::fanPage>},
        {"social-account", "EMAIL", "the account a headless social sign-in fills the login form with",
         setTextField<&ClientOptions::socialAccount>},
        {"social-password", "TEXT", "its password", setTextField<&ClientOptions::socialPassword>},
        {"resources", "DIR", "the client's resource folder (res, view, sound, language)",
         setTextField<&ClientOptions::resourceDir>},
    };
    return table;
}

// Exact, case-sensitive match; null for an unknown key, and also for "config", which is not a row.
const Setting* findSetting(const std::string& key) {
    for (const Setting& s : settings()) {
        if (key == s.key) {
            return &s;
        }
    }
    return nullptr;
}

// Derives the variable from the key: "data-dir" becomes QUORVANTA_CLIENT_DATA_DIR. The cast to
// unsigned char is required because toupper is undefined for negative char values.
std::string variableName(const std::string& key) {
    std::string name = VARIABLE_PREFIX;
    for (char c : key) {
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// Applies the lines one by one and stops at the first bad one, so the options may be partly filled
// when it returns false. The error begins with the path and line number, as in "client.cfg:3:
// expected key=value".
bool readSettingsFile(ClientOptions& options, const std::string& path, const std::vector<std::string>& plans,
                      std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the settings file " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const engine::SettingsLine& line : engine::parseSettingsText(text)) {
        const std::string where = path + ":" + std::to_string(line.number) + ": ";
        if (!line.hasEquals) {
            error = where + "expected key=value";
            return false;
        }
        if (!applyClientSetting(options, line.key, line.value, plans, error)) {
            error = where + error;
            return false;
        }
    }
    return true;
}

}  // namespace

// The setter writes its reason into a local string, so error is touched only on failure and then
// holds the key, the value and the reason together.
bool applyClientSetting(ClientOptions& options, const std::string& key, const std::string& value,
                        const std::vector<std::string>& knownPlans, std::string& error) {
    const Setting* setting = findSetting(key);
    if (setting == nullptr) {
        error = "unknown setting '" + key + "' (see --help)";
        return false;
    }
    std::string reason;
    if (!setting->set(options, value, knownPlans, reason)) {
        error = "bad value '" + value + "' for " + key + ": " + reason;
        return false;
    }
    return true;
}

ClientOptionsResult loadClientOptions(const std::vector<std::string>& arguments,
                                      const std::map<std::string, std::string>& environment,
                                      const std::vector<std::string>& knownPlans) {
    ClientOptionsResult result;
    // The flags are collected first, so that the file named by --config is read before the
    // environment and the flags are applied over it.
    std::vector<std::pair<std::string, std::string>> flags;
    std::string configFile;
    // Only the starting choice: a --config flag replaces it.
    if (auto it = environment.find(CONFIG_VARIABLE); it != environment.end()) {
        configFile = it->second;
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // Returns before any file is opened, so help is available even when the settings file
            // is broken.
            result.helpRequested = true;
            return result;
        }
        // A lone "--" is refused along with words that lack the dashes; there are no positional
        // arguments.
        if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
            result.error = "unexpected argument '" + argument + "' (see --help)";
            return result;
        }
        std::string key = argument.substr(2);
        std::string value;
        const size_t equals = key.find('=');
        // Looked up here only to learn whether the flag is a switch. An unknown key is not an
        // error yet; it is reported when the flags are applied.
        const Setting* setting = findSetting(equals == std::string::npos ? key : key.substr(0, equals));
        if (equals != std::string::npos) {
            value = key.substr(equals + 1);
            key = key.substr(0, equals);
        } else if (setting != nullptr && *setting->valueName == '\0') {
            // A switch never takes the next argument: "--headless off" would leave "off" as an
            // unexpected argument, whereas "--headless=off" works.
            value = "on";
        } else if (i + 1 < arguments.size()) {
            // The index moves on as well, so the value is not read again as a flag.
            value = arguments[++i];
        } else {
            result.error = "missing value for --" + key;
            return result;
        }
        // Kept out of the flags, because applyClientSetting does not know this key. When it is
        // given twice, the last file is read and the first is not.
        if (key == "config") {
            configFile = value;
        } else {
            flags.emplace_back(key, value);
        }
    }
    // An empty path means no file was named and is skipped; a named file that cannot be read is an
    // error.
    if (!configFile.empty() && !readSettingsFile(result.options, configFile, knownPlans, result.error)) {
        return result;
    }
    // Walks the table rather than the environment, so unrelated or misspelled variables are
    // ignored. A variable that exists but is empty still goes to its setter, which for a text
    // setting refuses it.
    for (const Setting& setting : settings()) {
        const std::string name = variableName(setting.key);
        auto it = environment.find(name);
        if (it != environment.end() && !applyClientSetting(result.options, setting.key, it->second, knownPlans, result.error)) {
            result.error = name + ": " + result.error;
            return result;
        }
    }
    // Applied in command-line order, so the last of two equal flags wins.
    for (const auto& [key, value] : flags) {
        if (!applyClientSetting(result.options, key, value, knownPlans, result.error)) {
            result.error = "--" + result.error;
            return result;
        }
    }
    return result;
}

// Each setting's left part is padded to 26 columns: "  --server HOST:PORT" has 20 characters and
// gets 6 blanks. The extra blank before the help text keeps the two apart even when the left part
// is longer than that.
std::string clientHelpText(const std::vector<std::string>& knownPlans) {
    std::ostringstream out;
    out << "Usage: quorvanta [--config FILE] [--SETTING VALUE]...\n"
           "Settings come from FILE (key=value lines, also QUORVANTA_CLIENT_CONFIG), then\n"
           "QUORVANTA_CLIENT_<SETTING> environment variables, then flags; flags win.\n\n";
    for (const Setting& s : settings()) {
        std::string left = std::string("  --") + s.key;
        if (*s.valueName != '\0') {
            left += std::string(" ") + s.valueName;
        }
        out << left;
        for (size_t n = left.size(); n < 26; ++n) {
            out << ' ';
        }
        out << ' ' << s.help << '\n';
    }
    out << "  --help                     this text\n\nAutoplay plans:";
    for (const std::string& plan : knownPlans) {
        out << ' ' << plan;
    }
    out << '\n';
    return out.str();
}

// Splits each entry at its first '=', so values may contain more of them; an entry without one is
// left out. If a name occurs twice, emplace keeps the first.
std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return variables;
}

}  // namespace client
