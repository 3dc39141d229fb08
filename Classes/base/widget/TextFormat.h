// The game's number formats, one place for every screen: coin amounts with the language's
// separator between groups of three digits (Vietnamese 1.234.567, English 1,234,567; below 1000
// plain), the level caption, the mission time limit and names cut to fit a column.
#pragma once

#include <string>

namespace textformat {

// In the chosen language's format (its text "NUMBER_GROUP_SEPARATOR"; "." when it has none).
std::string coins(long amount);
// With the given separator between groups of three digits.
std::string coins(long amount, const std::string& separator);
// The language's level caption and the level: "CẤP 7", "LEVEL 7".
std::string level(int level);
// "00:" then minutes and seconds, two digits each at least: 90 → "00:01:30".
std::string missionTime(int seconds);
// A player's name cut to at most `maxCharacters` characters (UTF-8 code points), ending in "…"
// when it was cut, so that long names keep to their column. Broken UTF-8 is cut at the last
// whole character.
std::string shortName(const std::string& name, size_t maxCharacters);

}  // namespace textformat
