// The autoplay's duel through matchmaking, the duel screen, the chat and the result.
#pragma once

#include "Autoplay.h"

namespace client {

// After `login` (which ends on the home screen): the home screen's duel button, a match, one
// fast phrase and one emoticon in the chat, answers at random after a reading pause, the result
// screen, back home, then "autoplay: coins N" with the coins the player has left. Two clients on
// one server play each other; one alone plays the server's bot when the server has bots.
AutoplayPlan duelPlan(AutoplayPlan login);

}  // namespace client
