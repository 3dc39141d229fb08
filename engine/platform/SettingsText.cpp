/*
 * Cuts settings text into trimmed lines and splits each at its first equals sign.
 */
#include "engine/platform/SettingsText.h"

#include <sstream>

namespace engine {

std::string trimBlanks(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Leaving here for all-blank text means the second search below must find a character.
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<SettingsLine> parseSettingsText(const std::string& text) {
    std::vector<SettingsLine> settings;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before anything is skipped, so numbers match the text.
        ++number;
        line = trimBlanks(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        SettingsLine setting;
        setting.number = number;
        // Later equals signs stay in the value: "a = b=c" gives "a" and "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            setting.key = line;
            setting.hasEquals = false;
        } else {
            setting.key = trimBlanks(line.substr(0, equals));
            setting.value = trimBlanks(line.substr(equals + 1));
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

}  // namespace engine
