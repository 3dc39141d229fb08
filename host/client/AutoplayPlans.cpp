// The registry of autoplay plans. Screen names are the root scenes' node names; node paths
// start below the running scene.
#include "Autoplay.h"
#include "AutoplayDuelPlan.h"
#include "AutoplayShopPlan.h"
#include "AutoplaySocialPlan.h"
#include "AutoplayMenuPlans.h"
#include "AutoplayOfflinePlans.h"
#include "AutoplayRewardPlan.h"

namespace client {
namespace {

constexpr float START_SECONDS = 15.f;
// Content install (language list, texts, question database) and the login's round trip.
constexpr float LOGIN_SECONDS = 60.f;
constexpr float HOME_SECONDS = 30.f;

// Start, install the content (choosing English when the language choice shows on a first start
// without --language), log in with a device account (the play-now button, or nothing when a
// stored account logs in by itself), reach the home screen.
AutoplayPlan loginSteps() {
    return {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        AutoplayStep::tapUnlessShown("lang_2", "Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", HOME_SECONDS),
    };
}

// The login, then the home screen's first-run guide skipped (a first start shows it over the
// buttons), stop.
AutoplayPlan loginPlan() {
    AutoplayPlan plan = loginSteps();
    plan.push_back(skipHomeGuide());
    return plan;
}

}  // namespace

const std::map<std::string, AutoplayPlan>& autoplayPlans() {
    static const std::map<std::string, AutoplayPlan> plans = [] {
        std::map<std::string, AutoplayPlan> all = {
            {"login", loginPlan()},
            {"tour", tourPlan(loginSteps())},
            {"duel", duelPlan(loginPlan())},
            {"shop", shopPlan()},
            {"social", socialPlan()},
            {"challenge", challengePlan(socialLoginSteps())},
            {"accept", acceptPlan(socialLoginSteps())},
            {"video", videoPlan(loginPlan())},
        };
        addOfflinePlans(all);
        return all;
    }();
    return plans;
}

std::vector<std::string> autoplayPlanNames() {
    std::vector<std::string> names;
    for (const auto& [name, plan] : autoplayPlans()) {
        names.push_back(name);
    }
    return names;
}

}  // namespace client
