// The autoplay's tour of the home menu's screens and windows.
#pragma once

#include "Autoplay.h"

namespace client {

// After `login` (which ends on the home screen): both leaderboard tabs, the profile and the
// avatar choice (changing the avatar), the settings (switching the sound effects) and the
// language list, the developer information and the news page, one picture each, then home.
AutoplayPlan tourPlan(AutoplayPlan login);

}  // namespace client
