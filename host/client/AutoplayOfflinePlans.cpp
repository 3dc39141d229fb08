// The offline games' autoplay plans: a practice game from the home screen to its result and
// back, and the day's mission played to the server's end.
#include "AutoplayOfflinePlans.h"

namespace client {
namespace {

constexpr float START_SECONDS = 15.f;
constexpr float LOGIN_SECONDS = 60.f;
constexpr float HOME_SECONDS = 30.f;
constexpr float DIALOG_SECONDS = 10.f;
constexpr float GAME_START_SECONDS = 20.f;
// A practice game is 90 seconds; a mission as long as the server's offer says (90 by default),
// and the result comes a few seconds after.
constexpr float PRACTICE_SECONDS = 150.f;
constexpr float MISSION_SECONDS = 300.f;
// How long the player reads a question before answering.
constexpr float READ_SECONDS = 1.5f;

// The answers, and the close button of the advertisement the result may bring.
const char AD_CLOSE[] = "adoverlay/closebtn";
const std::vector<std::string> ANSWERS = {"Button_1", "Button_1_0", "Button_1_1", "Button_1_2", AD_CLOSE};

AutoplayPlan offlinePlan(const char* homeButton, const char* screen, float playSeconds) {
    return {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
        AutoplayStep::tap("Home", homeButton, HOME_SECONDS),
        AutoplayStep::tap("Home", "acceptbtn", DIALOG_SECONDS),
        AutoplayStep::awaitScreen(screen, GAME_START_SECONDS),
        AutoplayStep::tapAnyUntil(screen, ANSWERS, READ_SECONDS, "backbtn", playSeconds),
        // An advertisement may still come over the result: close it, then back home.
        AutoplayStep::tapAny(screen, AD_CLOSE, "backbtn", DIALOG_SECONDS),
        AutoplayStep::tapUnlessScreen("backbtn", "Home", DIALOG_SECONDS),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
    };
}

}  // namespace

void addOfflinePlans(std::map<std::string, AutoplayPlan>& plans) {
    plans["practice"] = offlinePlan("practice", "Practice", PRACTICE_SECONDS);
    plans["mission"] = offlinePlan("account", "Mission", MISSION_SECONDS);
}

}  // namespace client
