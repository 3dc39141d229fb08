#include "AutoplayMenuPlans.h"

namespace client {
namespace {

constexpr float TAP_SECONDS = 20.f;
// A dialog's entry animation, a reply from the server, and a little margin.
constexpr float SETTLE_SECONDS = 1.2f;

}  // namespace

AutoplayPlan tourPlan(AutoplayPlan plan) {
    const AutoplayPlan tour = {
        AutoplayStep::snapshot("Home", "Home", SETTLE_SECONDS),
        // Leaderboards: today, then this week, then back.
        AutoplayStep::tap("Home", "ranking", TAP_SECONDS),
        AutoplayStep::awaitScreen("Ranking", TAP_SECONDS),
        AutoplayStep::snapshot("Ranking", "Ranking-today", SETTLE_SECONDS),
        AutoplayStep::tap("Ranking", "Button_2", TAP_SECONDS),
        AutoplayStep::snapshot("Ranking", "Ranking-week", SETTLE_SECONDS),
        AutoplayStep::tap("Ranking", "Button_5", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        // The coin shop with the store's packs, then back.
        AutoplayStep::tap("Home", "Button_2", TAP_SECONDS),
        AutoplayStep::awaitScreen("Charging", TAP_SECONDS),
        AutoplayStep::snapshot("Charging", "Charging", SETTLE_SECONDS),
        AutoplayStep::tap("Charging", "backbtn", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        // Profile and avatar: the avatar in use cannot be chosen, so one of two others.
        AutoplayStep::tap("Home", "Button_1", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Profile", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "changeavatar", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Avatar", SETTLE_SECONDS),
        AutoplayStep::tapAny("Home", "avatars/Button_7", "avatars/Button_8", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Profile-new-avatar", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        // Settings: one switch, then the language list, closed again.
        AutoplayStep::tap("Home", "btn_setting", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Setting", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "Button_3", TAP_SECONDS),
        AutoplayStep::tap("Home", "langbtn", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Language", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "langclosebtn", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Setting-changed", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        // The developer information and the news page.
        AutoplayStep::tap("Home", "btn_info", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "DevInfo", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        AutoplayStep::tap("Home", "btn_mail", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Webview", SETTLE_SECONDS),
        AutoplayStep::tap("Home", "closebtn", TAP_SECONDS),
        AutoplayStep::snapshot("Home", "Home-again", SETTLE_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
    };
    plan.insert(plan.end(), tour.begin(), tour.end());
    return plan;
}

}  // namespace client
