// The autoplay's duel through matchmaking, the duel screen, the chat and the result.
#pragma once

#include <vector>

#include "Autoplay.h"

namespace client {

// After `login` (which ends on the home screen, its guide passed): the duel button, the
// matchmaking guide passed as a first-time player passes it (its steps by taps and its close
// button on the last card, which leads home, where the duel button now searches), then a match, one fast phrase and one
// emoticon in the chat, answers at random after a reading pause, the result screen, back home, then "autoplay: coins N"
// with the coins the player has left. Without the guides (a data folder that has seen them) it goes straight to the
// match. Two clients on one server play each other; one alone plays the server's bot when the server has bots.
AutoplayPlan duelPlan(AutoplayPlan login);

// After a social `login` (the challenger, on the home screen): the invitation screen, its
// players-online tab (asked again until somebody is online), a challenge to the first player
// listed, then, once the friend accepts, matchmaking with the match, the duel, its result, home
// and "autoplay: coins N".
AutoplayPlan challengePlan(AutoplayPlan login);
// After a social `login`: waits on the home screen for a challenge, accepts it, then the same
// from matchmaking on.
AutoplayPlan acceptPlan(AutoplayPlan login);

// For the tour, from the home screen and back to it: the help button and the guide dialog's
// challenge button (the replay of the matchmaking guide), a picture of every step ("Finding-guide-time", ...), its
// continue button into the scripted duel, a picture of every step of the duel's guide
// ("OnlinePlay-guide-basic1", ...), and its back button home.
std::vector<AutoplayStep> findingGuideTourSteps();

}  // namespace client
