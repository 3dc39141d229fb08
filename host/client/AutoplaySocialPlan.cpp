// The social plan: sign in with a social-network account, reach home with the name and photo,
// open the invitations, invite two friends, take the reward once, go home, share the game.
#include "AutoplaySocialPlan.h"

#include <memory>

#include "AutoplayMenuPlans.h"
#include "data/UserData.h"
#include "plugins/FacebookHelper.h"
#include "scenes/ScreenHooks.h"

namespace client {
namespace {

constexpr float START_SECONDS = 15.f;
constexpr float LOGIN_SECONDS = 60.f;
constexpr float STEP_SECONDS = 30.f;

}  // namespace

AutoplayPlan socialLoginSteps() {
    return {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        // A first start without a chosen language asks for one: English.
        AutoplayStep::tapUnlessShown("lang_2", "Panel_1/Button_1", "Home", LOGIN_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_1", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", STEP_SECONDS),
        AutoplayStep::waitUntil(
            "the social name and profile photo",
            [] {
                const qozuser::PlayerData* me = qozuser::UserData::shared()->me;
                return me->loginType == qozuser::PlayerData::LOGIN_SOCIAL && !me->name.empty() &&
                       qozuser::FacebookHelper::shared()->isLoadedProfile();
            },
            STEP_SECONDS),
        // A first start shows the home guide over the buttons: skipped.
        skipHomeGuide(),
    };
}

AutoplayPlan socialPlan() {
    // How the game share went: 0 not asked yet, 1 asked, 2 shared, 3 refused.
    auto shared = std::make_shared<int>(0);
    AutoplayPlan plan = socialLoginSteps();
    const AutoplayPlan invite = {
        AutoplayStep::tap("Home", "invite", STEP_SECONDS),
        AutoplayStep::awaitScreen("Invite", STEP_SECONDS),
        AutoplayStep::tap("Invite", "selectbtn", STEP_SECONDS),
        AutoplayStep::tap("Invite", "friend_0", STEP_SECONDS),
        AutoplayStep::tap("Invite", "friend_1", STEP_SECONDS),
        AutoplayStep::tap("Invite", "invitebtn", STEP_SECONDS),
        // The reward dialog: the server paid for the two confirmed invitations.
        AutoplayStep::tap("Invite", "confirmbtn", STEP_SECONDS),
        AutoplayStep::tap("Invite", "backbtn", STEP_SECONDS),
        AutoplayStep::awaitScreen("Home", STEP_SECONDS),
        AutoplayStep::call("share the game",
                           [shared] {
                               *shared = 1;
                               screenhooks::current().share([shared](bool ok) { *shared = ok ? 2 : 3; });
                           }),
        AutoplayStep::waitUntil(
            "the game shared on the social network", [shared] { return *shared == 2; }, STEP_SECONDS),
    };
    plan.insert(plan.end(), invite.begin(), invite.end());
    return plan;
}

}  // namespace client
