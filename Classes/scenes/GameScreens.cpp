#include "scenes/GameScreens.h"

#include <memory>

#include "msocket/SocketController.h"
#include "scenes/GameScreenServices.h"
#include "scenes/AcceptInviteDialog.h"
#include "scenes/ChargingScene.h"
#include "scenes/HomeScene.h"
#include "scenes/InviteScene.h"
#include "msocket/responses/InviteResponse.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

namespace GameScreens {

void install() {
    ScreenRouter& router = ScreenRouter::shared();
    router.registerScreen(screens::SPLASH,
                          [](engine::Ref*) { return SplashScene::createScene(SplashScene::LOAD_RESOURCE); });
    router.registerScreen(screens::SPLASH_LOGIN,
                          [](engine::Ref*) { return SplashScene::createScene(SplashScene::LOGIN); });
    router.registerScreen(screens::SPLASH_CHANGE_LANGUAGE,
                          [](engine::Ref*) { return SplashScene::createScene(SplashScene::CHANGE_LANGUAGE); });
    router.registerScreen(screens::HOME, [](engine::Ref*) { return HomeScene::createScene(); });
    router.registerScreen(screens::INVITE, [](engine::Ref*) { return InviteScene::createScene(); });
    router.registerScreen(screens::CHARGING, [](engine::Ref*) { return ChargingScene::createScene(); });
    router.registerDialog(dialogs::ACCEPT_INVITE, [](const DialogArguments& arguments) -> BaseDialog* {
        auto* invitation = dynamic_cast<msocket::InviteResponse*>(arguments.response);
        AcceptInviteDialog* dialog = invitation ? AcceptInviteDialog::create() : nullptr;
        if (dialog) dialog->setData(invitation->userId, invitation->name);
        return dialog;
    });
    msocket::SocketController::shared()->setScreenServices(std::make_shared<GameScreenServices>());
}

engine::Scene* createFirstScene() {
    install();
    return SplashScene::createScene(SplashScene::LOAD_RESOURCE);
}

}  // namespace GameScreens
