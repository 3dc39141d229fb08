/*
 * Takes the game from launch through background and foreground to its end. Launch sets the search
 * paths, sees to a window, starts the services in a fixed order and then runs the scene that a
 * replaceable factory builds, so another factory has to be set before launch to count. Going to
 * the background quiets scene, director and sound, and coming back wakes them again, with a status
 * event sent each way. The destructor shuts the services down whether or not launch ran; the
 * launched flag decides only about the cached pictures.
 */
#include "AppDelegate.h"

#include <cstdlib>

#include "GlobalNames.h"
#include "data/AssetHelper.h"
#include "data/DataBaseHelper.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "msocket/SocketController.h"
#include "plugins/GAHelper.h"
#include "plugins/GCMHelper.h"
#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "plugins/SocialHooks.h"
#include "plugins/PurchasePlugin.h"
#include "plugins/SocialPlugin.h"
#include "scenes/BaseScene.h"
#include "scenes/GameScreens.h"

namespace {

// The static sits inside the function, so it is built on first use and setFirstSceneFactory can be
// called even while other statics are still being initialised.
std::function<engine::Scene*()>& firstSceneFactory() {
    static std::function<engine::Scene*()> factory = GameScreens::createFirstScene;
    return factory;
}

// The event takes its user data as a non-const pointer, hence the cast; the text is constant, so a
// listener must not write through it.
void dispatchAppStatus(const char* status) {
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_APP_STATUS,
                                                                         const_cast<char*>(status));
}

}  // namespace

const char* const AppDelegate::SEARCH_PATHS[8] = {"res",  "Shaders", "res/sd",   "res/hd",
                                                  "view", "sound",   "language", "fonts"};

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    shutdownServices();
}

std::string AppDelegate::windowTitle() {
    const char* title = std::getenv("QUORVANTA_WINDOW_TITLE");
    // An unset variable and an empty one both give the built-in caption.
    return title != nullptr && *title != '\0' ? title : "Quorvanta";
}

void AppDelegate::setFirstSceneFactory(std::function<engine::Scene*()> factory) {
    // An empty function is accepted too; launch then falls back to the empty scene.
    firstSceneFactory() = std::move(factory);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // Comes first, so that files looked up by the services and the first scene are searched for in
    // these folders.
    engine::FileUtils::shared().setSearchPaths({std::begin(SEARCH_PATHS), std::end(SEARCH_PATHS)});
    launched = true;

    engine::Director& director = engine::Director::shared();
    // A window that already exists keeps its size, and without a backend none is made.
    if (engine::Backend* backend = getBackend(); backend != nullptr && !backend->hasWindow()) {
        backend->createWindow(windowTitle(), WINDOW_WIDTH, WINDOW_HEIGHT);
        director.setFrameSize(engine::Size(WINDOW_WIDTH, WINDOW_HEIGHT));
    }
    // The height stays at 800 units and the width follows the window's shape: 338 by 600 gives
    // about 451 units across, not 480.
    director.setDesignResolutionSize(DESIGN_WIDTH, DESIGN_HEIGHT, engine::ResolutionPolicy::FIXED_HEIGHT);

    // In the order the screens rely on. The host's own services (identifier, connectivity,
    // advertising, analytics store) are installed by the host before the launch (the host also
    // points the social-network plug-in and the purchase component at their services).
    AvatarFBLoader::getInstance()->initialize();
    AssetHelper::shared()->initialize();
    plugin::GCMHelper::shared()->initialize();
    engine::log("Facebook SDK version= %s", plugin::SocialPlugin::shared()->getSDKVersion().c_str());
    qozuser::FacebookHelper::shared();
    qozuser::installSocialHooks();
    GAHelper::shared()->initialize();
    plugin::PurchasePlugin::shared()->initialize();
    qozuser::UserData::shared()->initialize();
    msocket::SocketController::shared()->initialize();

    // The first call fetches the factory to test it for emptiness, the second fetches and runs it.
    // An empty factory and a null scene are handled alike below.
    engine::Scene* first = firstSceneFactory() ? firstSceneFactory()() : nullptr;
    if (first == nullptr) {
        engine::log("AppDelegate: no start screen installed, running an empty scene");
        first = engine::Scene::create();
    }
    director.runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    BaseScene::pauseRunningSceneToBackground();
    engine::Director& director = engine::Director::shared();
    director.stopAnimation();
    director.pause();
    SoundHelper::shared()->pause("");
    // After the pause, so that the connection's threads report nothing while in the background.
    dispatchAppStatus(global::APP_BACKGROUND);
    // Last here and first in applicationWillEnterForeground, so that both status events are sent
    // while the session is open.
    GAHelper::shared()->stopSession();
}

void AppDelegate::applicationWillEnterForeground() {
    GAHelper::shared()->startSession();
    dispatchAppStatus(global::APP_FOREGROUND);
    BaseScene::resumeRunningSceneFromBackground();
    engine::Director& director = engine::Director::shared();
    director.resume();
    director.startAnimation();
    SoundHelper::shared()->resume("");
}

void AppDelegate::shutdownServices() {
    msocket::SocketController::shared()->shutdown();
    plugin::SocialPlugin::shared()->shutdown();
    plugin::PurchasePlugin::shared()->shutdown();
    // The two calls below delete cached files, which a run that ended before launch leaves in
    // place for the next one.
    if (launched) {
        AvatarFBLoader::getInstance()->removePersitentPhoto();
        qozuser::FacebookHelper::shared()->removeAllCachedFile();
    }
    plugin::GCMHelper::shared()->shutdown();
    db::DataBaseHelper::shared()->shutdown();
    engine::HttpClient::destroyInstance();
}
