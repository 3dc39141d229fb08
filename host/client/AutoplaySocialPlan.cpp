// The social plan: sign in with a social-network account, reach home with the name and photo,
// open the invitations, invite two friends, take the reward once, go home, share the game.
#include "AutoplaySocialPlan.h"

#include <memory>

#include "data/UserData.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "plugins/FacebookHelper.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"

namespace client {
namespace {

namespace screen = engine::automation::screen;

constexpr float START_SECONDS = 15.f;
constexpr float LOGIN_SECONDS = 60.f;
constexpr float STEP_SECONDS = 30.f;

// Taps the home screen's button when the home layout has it; otherwise asks for the screen the
// button opens, as the button would.
std::function<bool()> tapOrOpen(const char* button, const char* screen) {
    return [button, screen] {
        if (engine::Node* node = screen::find(button); screen::isTouchable(node)) {
            return screen::tapCentre(node);
        }
        return ScreenRouter::shared().go(screen, ScreenTransition::SLIDE_FROM_RIGHT, 0.3f);
    };
}

}  // namespace

AutoplayPlan socialPlan() {
    // 0: not asked yet, 1: asked, 2: shared, 3: refused.
    auto shared = std::make_shared<int>(0);
    return {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        // A first start without a chosen language asks for one: English.
        AutoplayStep::run("Splash", "choosing a language or reaching the login buttons",
                          [] {
                              if (engine::Node* language = screen::find("lang_2"); screen::isTouchable(language)) {
                                  return screen::tapCentre(language);
                              }
                              return screen::isTouchable(screen::find("Panel_1/Button_1")) ||
                                     qozuser::UserData::shared()->loggedIn;
                          },
                          LOGIN_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_1", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", STEP_SECONDS),
        AutoplayStep::waitUntil("the social name and profile photo",
                                [] {
                                    const qozuser::PlayerData* me = qozuser::UserData::shared()->me;
                                    return me->loginType == qozuser::PlayerData::LOGIN_SOCIAL && !me->name.empty() &&
                                           qozuser::FacebookHelper::shared()->isLoadedProfile();
                                },
                                STEP_SECONDS),
        AutoplayStep::run("Home", "opening the invitations", tapOrOpen("invite", screens::INVITE), STEP_SECONDS),
        AutoplayStep::awaitScreen("Invite", STEP_SECONDS),
        AutoplayStep::tap("Invite", "selectbtn", STEP_SECONDS),
        AutoplayStep::tap("Invite", "friend_0", STEP_SECONDS),
        AutoplayStep::tap("Invite", "friend_1", STEP_SECONDS),
        AutoplayStep::tap("Invite", "invitebtn", STEP_SECONDS),
        // The reward dialog: the server paid for the two confirmed invitations.
        AutoplayStep::tap("Invite", "confirmbtn", STEP_SECONDS),
        AutoplayStep::tap("Invite", "backbtn", STEP_SECONDS),
        AutoplayStep::awaitScreen("Home", STEP_SECONDS),
        AutoplayStep::run("Home", "sharing the game",
                          [shared] {
                              // The home screen's "share" button is the like button while the
                              // server offers a like reward: share through the social hook.
                              *shared = 1;
                              screenhooks::current().share([shared](bool ok) { *shared = ok ? 2 : 3; });
                              return true;
                          },
                          STEP_SECONDS),
        AutoplayStep::waitUntil("the game shared on the social network", [shared] { return *shared == 2; },
                                STEP_SECONDS),
    };
}

}  // namespace client
