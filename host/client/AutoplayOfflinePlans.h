// The offline games' plans: "practice" (a game from the home screen to its result and back) and
// "mission" (the day's mission played to the server's end).
#pragma once

#include <map>
#include <string>

#include "Autoplay.h"

namespace client {

void addOfflinePlans(std::map<std::string, AutoplayPlan>& plans);

}  // namespace client
