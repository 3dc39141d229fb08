#include "scenes/GameScreens.h"

#include <memory>

#include "msocket/SocketController.h"
#include "scenes/GameScreenServices.h"
#include "scenes/HomeScene.h"
#include "scenes/OfflineScreens.h"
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
    OfflineScreens::install(router);
    msocket::SocketController::shared()->setScreenServices(std::make_shared<GameScreenServices>());
}

engine::Scene* createFirstScene() {
    install();
    return SplashScene::createScene(SplashScene::LOAD_RESOURCE);
}

}  // namespace GameScreens
