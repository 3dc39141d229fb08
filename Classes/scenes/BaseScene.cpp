/*
 * Turns two engine events into overridable calls and keeps the dialogs that screens share. init
 * creates the listeners, onEnter registers them and onExit takes them off, so events arrive only
 * while the screen is entered. Network events carry a text that is looked up in a route table;
 * response events carry an object that goes to _receiveMsgResponse. Both dialogs are made on first
 * use, retained for reuse and released in the destructor.
 */
#include "scenes/BaseScene.h"

#include <cstring>

#include "GlobalNames.h"
#include "base/MainThreadHold.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/ui/Button.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "msocket/IResponse.h"
#include "msocket/responses/SessionInvalidResponse.h"
#include "scenes/NetworkWarnDialog.h"
#include "scenes/SessionInvalidDialog.h"

using namespace engine;

// Gives back the retains taken in init and at the first use of a dialog. A pointer is null when
// init stopped early or the dialog was never needed.
BaseScene::~BaseScene() {
    if (networkWarnDialog != nullptr)
        networkWarnDialog->release();
    if (sessionInvalidDialog != nullptr)
        sessionInvalidDialog->release();
    if (networkListener != nullptr)
        networkListener->release();
    if (responseListener != nullptr)
        responseListener->release();
}

bool BaseScene::init() {
    if (!Layer::init())
        return false;
    dialogLayer = Layer::create();
    dialogLayer->setName("dialogLayer");
    addChild(dialogLayer, DIALOG_LAYER_Z_ORDER);
    responseListener = EventListenerCustom::create(global::EVENT_RESPONSE, [this](EventCustom* event) {
        _receiveMsgResponse(static_cast<Ref*>(event->getUserData()));
    });
    // This retain outlives the removal in onExit, so the same listener can be registered again
    // when the screen is entered a second time.
    responseListener->retain();
    networkListener = EventListenerCustom::create(global::EVENT_NETWORK, [this](EventCustom* event) {
        __dispatchNetworkPayload(static_cast<const char*>(event->getUserData()));
    });
    networkListener->retain();
    return true;
}

void BaseScene::onEnter() {
    Layer::onEnter();
    EventDispatcher* dispatcher = Director::shared().getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(networkListener, NETWORK_LISTENER_PRIORITY);
    dispatcher->addEventListenerWithFixedPriority(responseListener, RESPONSE_LISTENER_PRIORITY);
}

void BaseScene::onExit() {
    // Returns only when calls on other threads have finished, so no handler runs afterwards.
    EventDispatcher* dispatcher = Director::shared().getEventDispatcher();
    dispatcher->removeEventListener(networkListener);
    dispatcher->removeEventListener(responseListener);
    Layer::onExit();
}

// Compares by content, not by address, and runs the first handler that fits. A null payload or an
// unlisted text does nothing.
void BaseScene::__dispatchNetworkPayload(const char* payload) {
    if (payload == nullptr)
        return;
    struct Route {
        const char* payload;
        void (BaseScene::*handler)(Ref*);
    };
    // The entries point to virtual members, so the call still reaches a subclass's override, such
    // as BaseUIScene's for SOCKET_CONNECT.
    static const Route routes[] = {
        {global::NETWORK_CONNECT, &BaseScene::_receiveNetworkConnected},
        {global::NETWORK_DISCONNECT, &BaseScene::_receiveNetworkDisconnected},
        {global::SOCKET_CONNECTING, &BaseScene::_receiveSocketConnecting},
        {global::SOCKET_CONNECT_FAIL, &BaseScene::_receiveSocketConnectFailed},
        {global::SOCKET_CONNECT, &BaseScene::_receiveSocketConnected},
        {global::SOCKET_RECONNECT, &BaseScene::_receiveSocketReconnected},
        {global::SOCKET_DISCONNECT, &BaseScene::_receiveSocketDisconnected},
    };
    for (const Route& route : routes) {
        if (std::strcmp(payload, route.payload) == 0) {
            (this->*route.handler)(nullptr);
            return;
        }
    }
}

void BaseScene::resumeFromBackground() {}
void BaseScene::pauseToBackground() {}

void BaseScene::_receiveNetworkConnected(Ref*) {
    log("Receive Network Connected");
}
void BaseScene::_receiveNetworkDisconnected(Ref*) {
    log("Receive Network Disconnected");
}
void BaseScene::_receiveSocketConnecting(Ref*) {
    log("Receive Socket Connecting...");
}
void BaseScene::_receiveSocketConnectFailed(Ref*) {
    log("Receive Socket Connect Failed");
}
void BaseScene::_receiveSocketConnected(Ref*) {
    log("Receive Socket Connected");
}
void BaseScene::_receiveSocketReconnected(Ref*) {
    log("Receive Socket reconnected");
}
void BaseScene::_receiveSocketDisconnected(Ref*) {
    log("Receive Socket Disconnected");
}

// An override that does not call this one loses the session-invalid dialog. The cast yields null
// for an event without an object or with one of another kind, and both are ignored. The dialog is
// created inside the posted work, because this handler may run on the receiving thread.
void BaseScene::_receiveMsgResponse(Ref* object) {
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    if (response == nullptr || response->msgId != msocket::SessionInvalidResponse::CODE)
        return;
    postToMainThread([this] {
        if (sessionInvalidDialog == nullptr) {
            sessionInvalidDialog = SessionInvalidDialog::create();
            sessionInvalidDialog->retain();
        }
        sessionInvalidDialog->show(dialogLayer);
    });
}

void BaseScene::_showNetworkDialog() {
    if (networkWarnDialog == nullptr) {
        networkWarnDialog = NetworkWarnDialog::create();
        networkWarnDialog->retain();
    }
    if (networkWarnDialog->getParent() != nullptr)
        return;
    // Clears whatever dialogs are open, so the warning stands alone. The parent check has to come
    // first, or a repeated call would take down the warning already on display.
    dialogLayer->removeAllChildren();
    networkWarnDialog->show(dialogLayer);
}

void BaseScene::postToMainThread(std::function<void()> work, Ref* keep) {
    // Holds, not bare retains: work dropped unrun (the director reset at exit) still lets go.
    postToMainThreadHolding(std::move(work), this, keep);
}

std::shared_ptr<void> BaseScene::hold() {
    return holdOnMainThread(this);
}

namespace {

// Visits only direct children of the running scene; a BaseScene nested deeper gets no call.
template <typename Call>
void forEachBaseSceneChild(Call call) {
    Scene* running = Director::shared().getRunningScene();
    if (running == nullptr)
        return;
    // A copy: a hook may add or remove children.
    std::vector<Node*> children = running->getChildren();
    for (Node* child : children) {
        if (auto* screen = dynamic_cast<BaseScene*>(child))
            call(screen);
    }
}

}  // namespace

void BaseScene::pauseRunningSceneToBackground() {
    forEachBaseSceneChild([](BaseScene* screen) { screen->pauseToBackground(); });
}

void BaseScene::resumeRunningSceneFromBackground() {
    forEachBaseSceneChild([](BaseScene* screen) { screen->resumeFromBackground(); });
}

// performClick decides whether the key is used up: when the button refuses the click, the event
// goes on to other listeners.
void BaseScene::backKeyPresses(ui::Button* backButton) {
    if (backButton == nullptr)
        return;
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [backButton](EventKeyboard::KeyCode code, Event* event) {
        if (code == EventKeyboard::KeyCode::KEY_BACK && backButton->performClick())
            event->stopPropagation();
    };
    Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

// A null layer still yields a scene, named but empty.
Scene* BaseScene::wrapInScene(BaseScene* layer, const char* screenName) {
    Scene* scene = Scene::create();
    scene->setName(screenName);
    if (layer != nullptr)
        scene->addChild(layer);
    return scene;
}
