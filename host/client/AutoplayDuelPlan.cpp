#include "AutoplayDuelPlan.h"

#include <string>

#include "data/UserData.h"

namespace client {

namespace {

// A lone player waits for the server's bot; two players for each other.
constexpr float MATCH_SECONDS = 90.f;
// Every question's clock and the closing display, with room for a slow server.
constexpr float DUEL_SECONDS = 300.f;
constexpr float TAP_SECONDS = 60.f;

}  // namespace

AutoplayPlan duelPlan(AutoplayPlan login) {
    AutoplayPlan plan = std::move(login);
    const AutoplayPlan duel = {
        AutoplayStep::tap("Home", "challenge", TAP_SECONDS),
        AutoplayStep::awaitScreen("Finding", TAP_SECONDS),
        AutoplayStep::awaitScreen("OnlinePlay", MATCH_SECONDS),
        // The chat: a fast phrase, then an emoticon (the emoticon buttons are named by their codes).
        AutoplayStep::tap("OnlinePlay", "Node_1/Button_5", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "toplo/ListView_1/msg_1", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "Node_1/Button_5", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "toplo/:D", TAP_SECONDS),
        AutoplayStep::answerUntilScreen(
            "OnlinePlay", {"Panel_1/Button_1", "Panel_1/Button_2", "Panel_1/Button_3", "Panel_1/Button_4"},
            "OnlineResult", DUEL_SECONDS),
        AutoplayStep::tap("OnlineResult", "backbtn", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        AutoplayStep::reportLine(
            [] { return "autoplay: coins " + std::to_string(qozuser::UserData::shared()->me->coin); }),
    };
    plan.insert(plan.end(), duel.begin(), duel.end());
    return plan;
}

}  // namespace client
