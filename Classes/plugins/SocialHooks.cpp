/*
 * Fills the shared table of screen hooks with functions that forward to the social helper, the
 * plug-in and the screenshot sharer. Nothing is contacted at install time; work starts when a
 * screen calls a hook, and results come back through the callback it passed in. The logout goes to
 * the player data instead of the table.
 */
#include "plugins/SocialHooks.h"

#include "data/UserData.h"
#include "plugins/FacebookHelper.h"
#include "plugins/Screenshot.h"
#include "plugins/SocialPlugin.h"
#include "scenes/ScreenHooks.h"

namespace qozuser {

void installSocialHooks() {
    screenhooks::Hooks& hooks = screenhooks::current();
    hooks.socialLogin = [](std::function<void(bool)> done) {
        FacebookHelper* helper = FacebookHelper::shared();
        // Captured by value in the callbacks below, because they can run after the hook has
        // returned.
        auto freshLogin = [helper, done] {
            helper->login([done](bool ok) {
                if (done)
                    done(ok);
            });
        };
        if (!helper->verifyFbLogin()) {
            freshLogin();
            return;
        }
        // A stored identity with a live session: the cached pictures, or a fresh sign-in when
        // they are gone.
        helper->setup();
        helper->loadImage([done, freshLogin](bool ok) {
            if (ok) {
                if (done)
                    done(true);
            } else {
                freshLogin();
            }
        });
    };
    // Gives a text key, not the text itself. UNAVAILABLE and NONE both fall to the default.
    hooks.socialLoginFailureKey = [] {
        switch (plugin::SocialPlugin::shared()->lastLoginFailure()) {
            case plugin::SocialPlugin::LoginFailure::WRONG_CREDENTIALS:
                return std::string("SPLASH_SOCIAL_LOGIN_WRONG_PASSWORD");
            case plugin::SocialPlugin::LoginFailure::CANCELLED:
                return std::string("SPLASH_SOCIAL_LOGIN_CANCELLED");
            default:
                return std::string("SPLASH_SOCIAL_LOGIN_NOT_AVAILABLE");
        }
    };
    hooks.share = [](std::function<void(bool)> done) { FacebookHelper::shared()->share(std::move(done)); };
    hooks.socialAccessToken = [] { return FacebookHelper::shared()->accessToken(); };
    // Deferred capture, so button changes made just before the call are in the picture.
    hooks.shareScreenshot = [](const std::string& caption) { Screenshot::shared()->sharing(caption, true); };
    UserData::shared()->setSocialLogout([] { FacebookHelper::shared()->logout(); });
}

}  // namespace qozuser
