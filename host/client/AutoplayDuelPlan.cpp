// The duel plan: from the home screen's duel button through matchmaking and a whole duel
// (random answers, one fast phrase and one emoticon in the chat) to the result screen and back
// home, then the coins the player has left. Two clients on one server play each other; one
// alone plays the server's bot when the server has bots.
#include <string>

#include "Autoplay.h"
#include "data/UserData.h"

namespace client {

namespace {

constexpr float HOME_SECONDS = 90.f;
// A lone player waits for the server's bot; two players for each other.
constexpr float MATCH_SECONDS = 90.f;
// Every question's clock and the closing display, with room for a slow server.
constexpr float DUEL_SECONDS = 300.f;
constexpr float TAP_SECONDS = 60.f;

}  // namespace

AutoplayPlan duelPlan() {
    return {
        AutoplayStep::awaitScreen("Splash", 15.f),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", 60.f),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
        AutoplayStep::tapOrOpen("Home", "challenge", "Finding", TAP_SECONDS),
        AutoplayStep::awaitScreen("Finding", TAP_SECONDS),
        AutoplayStep::awaitScreen("OnlinePlay", MATCH_SECONDS),
        // The chat: a fast phrase, then an emoticon.
        AutoplayStep::tap("OnlinePlay", "Node_1/Button_5", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "toplo/ListView_1/msg_1", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "Node_1/Button_5", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "toplo/:D", TAP_SECONDS),
        AutoplayStep::tapAnyUntil("OnlinePlay",
                                  {"Panel_1/Button_1", "Panel_1/Button_2", "Panel_1/Button_3", "Panel_1/Button_4"},
                                  "OnlineResult", DUEL_SECONDS),
        AutoplayStep::tap("OnlineResult", "backbtn", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        AutoplayStep::reportLine(
            [] { return "autoplay: coins " + std::to_string(qozuser::UserData::shared()->me->coin); }),
    };
}

}  // namespace client
