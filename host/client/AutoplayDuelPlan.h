// The autoplay's duel through matchmaking, the duel screen, the chat and the result.
#pragma once

#include <vector>

#include "Autoplay.h"

namespace client {

// After `login` (which ends on the home screen): the home screen's guide and the matchmaking
// guide passed as a first-time player passes them (the home guide's skip button; the matchmaking
// guide's steps by taps and its close button on the last card, which leads home, where the duel
// button now searches), then a match, one fast phrase and one emoticon in the chat, answers at
// random after a reading pause, the result screen, back home, then "autoplay: coins N" with the
// coins the player has left. Without the guides (a data folder that has seen them) it goes
// straight to the match. Two clients on one server play each other; one alone plays the
// server's bot when the server has bots.
AutoplayPlan duelPlan(AutoplayPlan login);

// For the tour, from the home screen and back to it: matchmaking with its guide (replayed as
// the guide dialog replays it), a picture of every step ("Finding-guide-time", ...), its
// continue button into the scripted duel, a picture of every step of the duel's guide
// ("OnlinePlay-guide-basic1", ...), and its back button home.
std::vector<AutoplayStep> findingGuideTourSteps();

}  // namespace client
