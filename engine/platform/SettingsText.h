// The one reader of our key=value settings files (server endpoint, content address, the game
// server's --config file): one setting per line, blanks around keys and values ignored, blank
// lines and lines starting with '#' skipped.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct SettingsLine {
    int number = 0;  // 1-based line number in the text
    std::string key;
    std::string value;
    bool hasEquals = true;  // false: a line that is not key=value (key holds the whole line)
};

// Every non-blank, non-comment line in order, malformed ones included so callers can report them.
std::vector<SettingsLine> parseSettingsText(const std::string& text);

// Text without the blanks (space, tab, CR, LF) at both ends.
std::string trimBlanks(const std::string& text);

}  // namespace engine
