// The autoplay's tour of the home menu's screens and windows, and the steps that pass the home
// screen's first-run guide.
#pragma once

#include "Autoplay.h"

namespace client {

// After `login` (which ends on the home screen, guide not passed): the home screen's first-run
// guide step by step (a fresh data folder shows it; on a later start the plan asks for it
// through the help button), the guide dialog and the home guide replayed from it, then both
// leaderboard tabs, the coin shop, the profile and the avatar choice (changing the avatar), the
// settings (switching the sound effects) and the language list, the developer information and
// the news page, one picture each, then home.
AutoplayPlan tourPlan(AutoplayPlan login);

// On the home screen: the first-run guide passed as a player in a hurry does (its skip button,
// once a step waits for a tap); nothing when no guide shows. For plans that start from the home
// screen's buttons.
AutoplayStep skipHomeGuide();

}  // namespace client
