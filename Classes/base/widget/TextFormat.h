// The game's number formats, one place for every screen: coin amounts with "." between groups
// of three digits (1.234.567; below 1000 plain), the level caption and the mission time limit.
#pragma once

#include <string>

namespace textformat {

std::string coins(long amount);
// "LEVEL: 7".
std::string level(int level);
// "00:" then minutes and seconds, two digits each at least: 90 → "00:01:30".
std::string missionTime(int seconds);

}  // namespace textformat
