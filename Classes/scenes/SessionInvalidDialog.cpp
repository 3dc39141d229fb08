#include "scenes/SessionInvalidDialog.h"

#include "GlobalNames.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/Button.h"
#include "msocket/SocketController.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

SessionInvalidDialog* SessionInvalidDialog::create() {
    return initialized(new SessionInvalidDialog());
}

SessionInvalidDialog::SessionInvalidDialog()
    : ConnectionDialog(
          {LAYOUT, "DIALOG_SESSION_INVALID_TITLE", "DIALOG_SESSION_INVALID_CONTENT", "DIALOG_SESSION_INVALID_LOGIN"}) {}

void SessionInvalidDialog::__onButtonTapped() {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    _reconnectButton->setTouchEnabled(false);
    msocket::SocketController::shared()->close();
    // The stored account is forgotten ("last_login" 0, a social-network logout for such an
    // account, login type none), and kept forgotten if the game ends now.
    qozuser::UserData::shared()->resetLogin();
    UserDefault::shared().flush();
    ScreenRouter::shared().go(screens::SPLASH_LOGIN, ScreenTransition::FADE, RETURN_FADE_SECONDS);
}
