#include "scenes/GameScreens.h"

#include <memory>

#include "controllers/ChanllengeController.h"
#include "engine/scene/Scene.h"
#include "msocket/SocketController.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/ChatDialog.h"
#include "scenes/FindingScene.h"
#include "scenes/GameScreenServices.h"
#include "msocket/responses/InviteResponse.h"
#include "scenes/AcceptInviteDialog.h"
#include "scenes/ChargingScene.h"
#include "scenes/DevInfoDialog.h"
#include "scenes/HomeScene.h"
#include "scenes/InviteScene.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/OfflineScreens.h"
#include "scenes/OnlineResultScene.h"
#include "scenes/ProfileDialog.h"
#include "scenes/RankingScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SettingDialog.h"
#include "scenes/SplashScene.h"
#include "scenes/WebviewDialog.h"
#include "controllers/TutorialOnlineController.h"
#include "tutorial/FindingHelperLayer.h"
#include "tutorial/GuideDialog.h"
#include "tutorial/HomeHelperLayer.h"
#include "tutorial/OfflinePlayHelperLayer.h"

namespace GameScreens {

void installDuel() {
    ScreenRouter& router = ScreenRouter::shared();
    // A match handed over (a menu screen received it, e.g. an accepted challenge) goes on into
    // its duel: the screen shows it instead of searching.
    router.registerScreen(screens::FINDING, [](engine::Ref* argument) {
        engine::Scene* scene = FindingScene::createScene();
        auto* match = dynamic_cast<msocket::FindingResponse*>(argument);
        auto* finding = scene ? dynamic_cast<FindingScene*>(scene->getChildByTag(FindingScene::SCREEN_TAG)) : nullptr;
        if (match != nullptr && finding != nullptr)
            finding->initFastPlayData(match);
        return scene;
    });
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
    // The three splash ids share one scene class and differ only in the mode passed to
    // createScene.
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
        // Without an invitation no dialog is created, so the null check below covers both a wrong
        // response and a failed create().
        AcceptInviteDialog* dialog = invitation ? AcceptInviteDialog::create() : nullptr;
        if (dialog)
            dialog->setData(invitation->userId, invitation->name);
        return dialog;
    });
    OfflineScreens::install(router);
    // The matchmaking guide and the scripted duel it leads to (whose controller adds the duel's
    // guide to the screen).
    router.registerLayer(layers::FINDING_TUTORIAL, [](engine::Node* screen) -> engine::Node* {
        // This guide works on a FindingScene only; for any other node the cast gives null and no
        // layer is made.
        auto* finding = dynamic_cast<FindingScene*>(screen);
        return finding ? FindingHelperLayer::create(finding) : nullptr;
    });
    router.registerScreen(screens::ONLINE_PLAY_TUTORIAL, [](engine::Ref*) {
        // The same screen class as ONLINE_PLAY with another controller, so a change to
        // OnlinePlayScene has to suit both.
        return OnlinePlayScene::createScene(TutorialOnlineController::create());
    });
    router.registerScreen(screens::RANKING, [](engine::Ref*) { return RankingScene::createScene(); });
    router.registerDialog(dialogs::PROFILE,
                          [](const DialogArguments&) -> BaseDialog* { return ProfileDialog::create(); });
    router.registerDialog(dialogs::SETTING,
                          [](const DialogArguments&) -> BaseDialog* { return SettingDialog::create(); });
    router.registerDialog(dialogs::DEV_INFO,
                          [](const DialogArguments&) -> BaseDialog* { return DevInfoDialog::create(); });
    router.registerDialog(dialogs::WEBVIEW, [](const DialogArguments& arguments) -> BaseDialog* {
        WebviewDialog* dialog = WebviewDialog::create();
        if (dialog != nullptr) {
            // The page address travels in the general text field of the arguments.
            dialog->setUrl(arguments.text);
            dialog->setTitle(arguments.title);
        }
        return dialog;
    });
    // The home screen's first-run guide and the guide dialog that replays the guides.
    router.registerLayer(layers::HOME_TUTORIAL,
                         [](engine::Node* screen) -> engine::Node* { return HomeHelperLayer::create(screen); });
    router.registerDialog(dialogs::GUIDE, [](const DialogArguments& arguments) -> BaseDialog* {
        GuideDialog* dialog = GuideDialog::create();
        if (dialog != nullptr)
            dialog->setScene(arguments.owner);
        return dialog;
    });
    // The first practice game's guide, which the practice controller asks for.
    router.registerLayer(layers::OFFLINE_TUTORIAL, [](engine::Node* screen) -> engine::Node* {
        auto* play = dynamic_cast<OfflinePlayScene*>(screen);
        return play != nullptr ? OfflinePlayHelperLayer::create(play) : nullptr;
    });
    // Set after the registrations, so SPLASH_LOGIN, which returnToLogin() goes to, is already
    // known to the router when the controller can first ask for it.
    msocket::SocketController::shared()->setScreenServices(std::make_shared<GameScreenServices>());
}

// The router has to be filled before the first screen exists, as that screen may open others by
// id. The splash is built directly here, in the same mode as the SPLASH entry.
engine::Scene* createFirstScene() {
    install();
    return SplashScene::createScene(SplashScene::LOAD_RESOURCE);
}

}  // namespace GameScreens
