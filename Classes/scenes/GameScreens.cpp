#include "scenes/GameScreens.h"

#include <memory>

#include "controllers/ChanllengeController.h"
#include "msocket/SocketController.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/ChatDialog.h"
#include "scenes/FindingScene.h"
#include "scenes/GameScreenServices.h"
#include "scenes/HomeScene.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/OnlineResultScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

namespace GameScreens {

void installDuel() {
    ScreenRouter& router = ScreenRouter::shared();
    router.registerScreen(screens::FINDING, [](engine::Ref*) { return FindingScene::createScene(); });
    router.registerScreen(screens::ONLINE_PLAY,
                          [](engine::Ref*) { return OnlinePlayScene::createScene(ChanllengeController::create()); });
    router.registerScreen(screens::ONLINE_PLAY_REJOIN, [](engine::Ref* argument) -> engine::Scene* {
        auto* rejoin = dynamic_cast<msocket::ReconnectionResponse*>(argument);
        if (rejoin == nullptr)
            return nullptr;
        auto* duel = ChanllengeController::create();
        engine::Scene* scene = OnlinePlayScene::createScene(duel);
        duel->enterReconnectionState(rejoin);
        return scene;
    });
    router.registerScreen(screens::ONLINE_RESULT, [](engine::Ref*) { return OnlineResultScene::createScene(); });
    router.registerDialog(dialogs::CHAT, [](const DialogArguments& arguments) -> BaseDialog* {
        ChatDialog* dialog = ChatDialog::create();
        if (dialog != nullptr && arguments.onText)
            dialog->setCallback([chosen = arguments.onText](std::string text) { chosen(text); });
        return dialog;
    });
}

void install() {
    installDuel();
    ScreenRouter& router = ScreenRouter::shared();
    router.registerScreen(screens::SPLASH,
                          [](engine::Ref*) { return SplashScene::createScene(SplashScene::LOAD_RESOURCE); });
    router.registerScreen(screens::SPLASH_LOGIN,
                          [](engine::Ref*) { return SplashScene::createScene(SplashScene::LOGIN); });
    router.registerScreen(screens::SPLASH_CHANGE_LANGUAGE,
                          [](engine::Ref*) { return SplashScene::createScene(SplashScene::CHANGE_LANGUAGE); });
    router.registerScreen(screens::HOME, [](engine::Ref*) { return HomeScene::createScene(); });
    msocket::SocketController::shared()->setScreenServices(std::make_shared<GameScreenServices>());
}

engine::Scene* createFirstScene() {
    install();
    return SplashScene::createScene(SplashScene::LOAD_RESOURCE);
}

}  // namespace GameScreens
