// The root layer of every main screen. While the screen is on display it listens to the
// connection's state ("n_network", priority 3) and to the responses ("n.response", priority 2)
// and calls one overridable handler per kind; it shows the session-invalid dialog when the
// server says the session is gone, and offers the network warning dialog. Dialogs of the screen
// go on its dialog layer, above its content.
//
// Handlers run on the thread that dispatched the event (the socket's receiving thread for
// responses); overrides read there and hand their screen work to the main thread with
// postToMainThread.
#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Layer.h"

namespace engine {
class EventListenerCustom;
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

class NetworkWarnDialog;
class SessionInvalidDialog;

class BaseScene : public engine::Layer {
public:
    static constexpr int DIALOG_LAYER_Z_ORDER = 999;
    static constexpr int NETWORK_LISTENER_PRIORITY = 3;
    static constexpr int RESPONSE_LISTENER_PRIORITY = 2;

    ~BaseScene() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Application lifecycle, called on every BaseScene child of the running scene.
    virtual void resumeFromBackground();
    virtual void pauseToBackground();

    virtual void _receiveNetworkConnected(engine::Ref* sender);
    virtual void _receiveNetworkDisconnected(engine::Ref* sender);
    virtual void _receiveSocketConnecting(engine::Ref* sender);
    virtual void _receiveSocketConnectFailed(engine::Ref* sender);
    virtual void _receiveSocketConnected(engine::Ref* sender);
    virtual void _receiveSocketReconnected(engine::Ref* sender);
    virtual void _receiveSocketDisconnected(engine::Ref* sender);
    // The msocket::IResponse of the event.
    virtual void _receiveMsgResponse(engine::Ref* response);
    virtual void _showNetworkDialog();

    engine::Node* getDialogLayer() const { return dialogLayer; }
    NetworkWarnDialog* getNetworkWarnDialog() const { return networkWarnDialog; }
    SessionInvalidDialog* getSessionInvalidDialog() const { return sessionInvalidDialog; }

    // Runs work on the main thread with this screen (and `keep`, e.g. a response) kept alive
    // until it has run.
    void postToMainThread(std::function<void()> work, engine::Ref* keep = nullptr);

    // A hold on this screen for a callback that may run much later or be dropped unrun (a
    // download cancelled at shutdown). Capture it in the callback: the last copy gives the hold
    // back, on the main thread, whether the callback ran or not.
    std::shared_ptr<void> hold();

    // The lifecycle calls for every BaseScene child of the running scene (the application's
    // background and foreground steps).
    static void pauseRunningSceneToBackground();
    static void resumeRunningSceneFromBackground();
    // The back key acts as the screen's back button (when that takes taps); a window above with
    // a close button hears it first.
    void backKeyPresses(engine::ui::Button* backButton);
    // A scene holding a new screen layer, named after the screen.
    static engine::Scene* wrapInScene(BaseScene* layer, const char* screenName);

protected:
    NetworkWarnDialog* networkWarnDialog = nullptr;
    SessionInvalidDialog* sessionInvalidDialog = nullptr;
    engine::Node* dialogLayer = nullptr;
    engine::EventListenerCustom* networkListener = nullptr;
    engine::EventListenerCustom* responseListener = nullptr;

private:
    void __dispatchNetworkPayload(const char* payload);
};
