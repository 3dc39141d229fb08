/*
 * Forwards what the socket controller asks of the user interface to the dialogs, router and start
 * screen that do it. The object has no fields of its own: both start screen queries call
 * SplashScene::running() afresh, so the answers follow whichever screen is up.
 */
#include "scenes/GameScreenServices.h"

#include "base/widget/BusyDialog.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/NoWifiSignalDialog.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

void GameScreenServices::showBusyIndicator(const std::string& text) {
    BusyDialog::show(text);
}

void GameScreenServices::hideBusyIndicator() {
    BusyDialog::hide();
}

void GameScreenServices::showNoSignalOverlay() {
    NoWifiSignalDialog::shared()->show();
}

void GameScreenServices::hideNoSignalOverlay() {
    NoWifiSignalDialog::shared()->hide();
}

void GameScreenServices::returnToLogin() {
    ScreenRouter::shared().go(screens::SPLASH_LOGIN, ScreenTransition::SLIDE_FROM_LEFT, RETURN_TO_LOGIN_SECONDS);
}

bool GameScreenServices::isStartScreenRunning() {
    return SplashScene::running() != nullptr;
}

// False also when no start screen is running, since the null test comes first.
bool GameScreenServices::isStartScreenLoggingIn() {
    SplashScene* splash = SplashScene::running();
    return splash != nullptr && splash->isLoggingIn();
}
