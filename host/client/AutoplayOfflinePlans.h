// The offline games' plans: "practice" (a game from the home screen to its result and back),
// "mission" (the day's mission played to the server's end) and "practice-guide" (the first
// practice game's guide step by step, with a picture of each). On a fresh data folder a player
// meets the first-run guides; the plans pass them as a player would.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Autoplay.h"

namespace client {

void addOfflinePlans(std::map<std::string, AutoplayPlan>& plans);

// From the home screen: practice with its guide, a picture of each step ("Practice-guide-1-time"
// to "Practice-guide-5-end"), continue into the game ("Practice-after-guide"), give it up and
// come back home. The guide comes from the practice button and its fee on a first start
// ("help_offline" unset), or from the guide dialog's practice choice on any start.
std::vector<AutoplayStep> offlineGuideTourSteps(bool fromGuideDialog);

}  // namespace client
