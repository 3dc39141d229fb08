// The base screens: when they listen and in which order, the session-invalid and network warning
// dialogs, the no-signal overlay, the background hooks and the screen services on the socket
// controller.
#include "ScreenTestFixture.h"

#include <thread>

#include "GlobalNames.h"
#include "base/widget/BusyDialog.h"
#include "data/UserData.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "msocket/SocketController.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SessionInvalidResponse.h"
#include "scenes/BaseUIScene.h"
#include "scenes/GameScreenServices.h"
#include "scenes/NetworkWarnDialog.h"
#include "scenes/NoWifiSignalDialog.h"
#include "scenes/ScreenHooks.h"
#include "scenes/SessionInvalidDialog.h"
#include "scenes/SplashScene.h"

using namespace screentest;
using engine::Director;

namespace {

// A screen that records which handler ran, from whichever thread.
class ProbeScreen : public BaseUIScene {
public:
    // Hands back an autoreleased pointer, so a screen must be placed in a scene, or retained, to
    // outlive the current pool. The first test does both, because it reads the log after the scene
    // has been replaced.
    static ProbeScreen* create() {
        auto* screen = new ProbeScreen();
        screen->init();
        screen->autorelease();
        return screen;
    }
    // Returns a copy taken under the lock, so a test can walk it while handlers on other threads
    // go on appending. Two calls can give vectors of different length: take begin and end from the
    // same copy.
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    // The overrides and the button's callback write through here. Entries are appended and never
    // removed, so a size read earlier stays valid as the index of the first later entry.
    void record(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(what);
    }
    void resumeFromBackground() override { record("resume"); }
    void pauseToBackground() override { record("pause"); }
    void _receiveNetworkConnected(engine::Ref*) override { record("network connected"); }
    void _receiveNetworkDisconnected(engine::Ref*) override { record("network disconnected"); }
    void _receiveSocketConnecting(engine::Ref*) override { record("socket connecting"); }
    void _receiveSocketConnectFailed(engine::Ref*) override { record("socket connect failed"); }
    void _receiveSocketConnected(engine::Ref*) override { record("socket connected"); }
    void _receiveSocketReconnected(engine::Ref*) override { record("socket reconnected"); }
    void _receiveSocketDisconnected(engine::Ref*) override { record("socket disconnected"); }
    // Unlike the connection handlers above, which replace the base behaviour, this one records and
    // then runs the base handler. The login flag and the session-invalid dialog checked below
    // depend on that second call.
    void _receiveMsgResponse(engine::Ref* response) override {
        record("response");
        BaseUIScene::_receiveMsgResponse(response);
    }

    // A button on the screen, for the touch-blocking checks.
    engine::ui::Button* addButton() {
        auto* button = engine::ui::Button::create("btn_primary.png");
        button->setName("probebutton");
        button->setContentSize(engine::Size(200, 80));
        button->setScale9Enabled(true);
        button->setPosition(engine::Vec2(225, 400));
        // The callback holds a bare pointer to the screen. The button is added as the screen's
        // child just below and should not be kept alive beyond it.
        button->addClickEventListener([this](engine::Ref*) { record("tap"); });
        addChild(button);
        return button;
    }

private:
    // Guards log. Responses are dispatched from a separate thread by dispatchResponse, and the
    // socket controller reports from its own threads, while the test thread reads.
    std::mutex mutex;
    std::vector<std::string> log;
};

// The returned pointer is borrowed from the running scene. A test that replaces the scene and
// still wants the log has to retain the screen first.
ProbeScreen* runProbe(const char* name = "Probe") {
    ProbeScreen* screen = ProbeScreen::create();
    Director::shared().runWithScene(BaseScene::wrapInScene(screen, name));
    return screen;
}

// The payload string itself travels as the event's user data, which is not const, hence the cast.
// Handlers must treat it as read-only, since string literals are passed here.
void dispatchNetwork(const char* payload) {
    Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_NETWORK, const_cast<char*>(payload));
}

// As the receiving thread does: on another thread, then released.
void dispatchResponse(msocket::IResponse* response, int code, bool success) {
    // Both fields are filled in before the thread starts, so the handlers on that thread see them
    // complete.
    response->msgId = code;
    response->success = success;
    // Takes over the caller's reference: the thread releases it once the dispatch is over, so the
    // response must not be used after this function. The join means the handlers called by the
    // dispatch have finished on return, and a test can check their effects at once.
    std::thread([response] {
        Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_RESPONSE, response);
        response->release();
    }).join();
}

}  // namespace

// Sends each payload to a running screen and looks only at what was logged since, then replaces
// the screen and checks that the old log stands still while the new one grows.
TEST_F(ScreenTest, EachConnectionPayloadReachesItsHandlerOnlyWhileTheScreenIsShown) {
    struct Case {
        const char* payload;
        const char* handler;
    } cases[] = {
        {global::NETWORK_CONNECT, "network connected"},     {global::NETWORK_DISCONNECT, "network disconnected"},
        {global::SOCKET_CONNECTING, "socket connecting"},   {global::SOCKET_CONNECT_FAIL, "socket connect failed"},
        {global::SOCKET_CONNECT, "socket connected"},       {global::SOCKET_RECONNECT, "socket reconnected"},
        {global::SOCKET_DISCONNECT, "socket disconnected"}, {"n.unknown", nullptr},
    };
    ProbeScreen* shown = runProbe();
    // Replacing the scene below drops the scene's hold on this screen. Without this reference the
    // later reads of its log would touch a freed object.
    shown->retain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        // The log is shared by the cases, so the entries of this one start here. If the first two
        // cases left two entries, before is 2 and the third case is judged from index 2 on.
        const size_t before = shown->calls().size();
        dispatchNetwork(c.payload);
        std::vector<std::string> calls = shown->calls();
        // The handler runs within the dispatch. The socket controller also hears the host's
        // payloads and reports changes of its own from its threads, at any moment: those are
        // the only other calls.
        const std::vector<std::string> since(calls.begin() + static_cast<long>(before), calls.end());
        // The unknown payload has no handler to look for. It is covered by the loop below, which
        // then tolerates nothing but the controller's own reports.
        if (c.handler != nullptr) {
            EXPECT_NE(std::find(since.begin(), since.end(), c.handler), since.end());
        }
        for (const std::string& call : since) {
            if (c.handler == nullptr || call != c.handler) {
                // rfind with position 0 is a prefix test. During the "network connected" case a
                // stray "socket connecting" passes, while a "network disconnected" fails.
                EXPECT_EQ(call.rfind("socket ", 0), 0u) << call;
            }
        }
    }

    // Once another screen has replaced it, the old one hears nothing.
    ProbeScreen* next = ProbeScreen::create();
    Director::shared().replaceScene(BaseScene::wrapInScene(next, "Next"));
    // The controller is closed and frames are run before the two counts are taken, to keep its own
    // reports from mixing with the one dispatched next.
    msocket::SocketController::shared()->closeSync();
    advance(0.2f);
    const size_t heard = shown->calls().size();
    const size_t nextHeard = next->calls().size();
    dispatchNetwork(global::SOCKET_RECONNECT);
    EXPECT_EQ(shown->calls().size(), heard);
    const std::vector<std::string> nextCalls = next->calls();
    ASSERT_GT(nextCalls.size(), nextHeard);
    // The search starts at nextHeard, so a reconnect logged before this dispatch cannot satisfy
    // the check.
    EXPECT_NE(std::find(nextCalls.begin() + static_cast<long>(nextHeard), nextCalls.end(), "socket reconnected"),
              nextCalls.end());
    shown->release();
}

TEST_F(ScreenTest, ScreenListenersSitBetweenTheirNeighboursPriorities) {
    ProbeScreen* screen = runProbe();
    std::vector<std::string> order;
    auto* dispatcher = Director::shared().getEventDispatcher();
    // The name is copied into the listener, which outlives this call. The order vector is captured
    // by reference, so the listeners must be gone before the test returns.
    auto probe = [&](const char* event, int priority, std::string name) {
        auto* listener =
            engine::EventListenerCustom::create(event, [&order, name](engine::EventCustom*) { order.push_back(name); });
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    };
    auto* before = probe(global::EVENT_NETWORK, 2, "priority 2");
    auto* after = probe(global::EVENT_NETWORK, 4, "priority 4");
    auto* responseBefore = probe(global::EVENT_RESPONSE, 1, "priority 1");
    auto* responseAfter = probe(global::EVENT_RESPONSE, 3, "priority 3");
    dispatchNetwork(global::SOCKET_CONNECT);
    order.push_back(screen->calls().back());
    auto* response = new msocket::ReconnectionResponse();
    response->msgId = msocket::ReconnectionResponse::CODE;
    dispatcher->dispatchCustomEvent(global::EVENT_RESPONSE, response);
    response->release();
    order.push_back(screen->calls().back());
    EXPECT_EQ(order, (std::vector<std::string>{"priority 2", "priority 4", "socket connected", "priority 1",
                                               "priority 3", "response"}));
    // The dispatcher belongs to the shared Director and lasts beyond this test. A listener left in
    // it would write to the dead order vector at the next event.
    for (auto* listener : {before, after, responseBefore, responseAfter})
        dispatcher->removeEventListener(listener);
}

TEST_F(ScreenTest, AFailedReconnectionReplyStillMarksTheMenuPlayerLoggedIn) {
    runProbe();
    // Cleared first, so that a true afterwards comes from handling the reply and not from an
    // earlier login.
    qozuser::UserData::shared()->loggedIn = false;
    dispatchResponse(new msocket::ReconnectionResponse(), msocket::ReconnectionResponse::CODE, false);
    EXPECT_TRUE(qozuser::UserData::shared()->loggedIn);
}

TEST_F(ScreenTest, AnInvalidSessionShowsOneDialogWhoseButtonReturnsToTheLogin) {
    ProbeScreen* screen = runProbe();
    storeAccount(2, 1);
    // Starts at 1 so that the 0 expected after the tap shows a real reset.
    qozuser::UserData::shared()->me->loginType = 1;
    // Two replies, the first marked successful and the second failed. Either flag has to lead to
    // the dialog, and the second reply must not stack another on top: the layer ends with one
    // child.
    for (int i = 0; i < 2; ++i)
        dispatchResponse(new msocket::SessionInvalidResponse(), 9999, i == 0);
    advance(0.1f);
    SessionInvalidDialog* dialog = screen->getSessionInvalidDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), screen->getDialogLayer());
    EXPECT_EQ(screen->getDialogLayer()->getChildrenCount(), 1u);
    advance(0.6f);
    screenshot("sessioninvalid");

    ASSERT_TRUE(driver.tap("reconnectbtn")) << driver.failure();
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("last_login", -1), 0);
    EXPECT_EQ(qozuser::UserData::shared()->me->loginType, 0);
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    ASSERT_NE(SplashScene::running(), nullptr);
    EXPECT_EQ(SplashScene::running()->getStartMode(), SplashScene::LOGIN);
    EXPECT_TRUE(driver.waitShown("Button_2")) << driver.failure();
}

TEST_F(ScreenTest, TheNetworkWarningShakesWithoutANetworkAndReconnectsWithOne) {
    ProbeScreen* screen = runProbe();
    screen->_showNetworkDialog();
    NetworkWarnDialog* dialog = screen->getNetworkWarnDialog();
    ASSERT_NE(dialog, nullptr);
    screen->_showNetworkDialog();  // already shown: nothing changes
    EXPECT_EQ(screen->getDialogLayer()->getChildrenCount(), 1u);
    advance(0.6f);
    screenshot("networkwarn");

    bool network = false;
    // The hook reads the local variable by reference, so setting it to true further down changes
    // the dialog's next answer without installing another hook.
    screenhooks::current().hasNetwork = [&network] { return network; };
    const engine::Vec2 rest = dialog->getPanel()->getPosition();
    ASSERT_TRUE(driver.tap("reconnectbtn")) << driver.failure();
    // The button is locked while the panel shakes and takes touches again once the movement is
    // over.
    EXPECT_FALSE(dialog->getReconnectButton()->isTouchEnabled());
    // Waits for six shake steps plus a margin of 0.1 s. After that the panel has to be back at its
    // starting x, so repeated shakes do not make it drift.
    advance(3 * 2 * NetworkWarnDialog::SHAKE_STEP_SECONDS + 0.1f);
    EXPECT_TRUE(dialog->getReconnectButton()->isTouchEnabled());
    EXPECT_NEAR(dialog->getPanel()->getPositionX(), rest.x, 0.01f);
    EXPECT_EQ(dialog->getParent(), screen->getDialogLayer());
    // Without a network the tap must not start a connection, so the controller is still closed.
    EXPECT_EQ(msocket::SocketController::shared()->getState(), msocket::SocketController::STATE_CLOSED);

    network = true;
    ASSERT_TRUE(driver.tap("reconnectbtn")) << driver.failure();
    EXPECT_EQ(dialog->getParent(), nullptr);
    // The connection is made in the background, so its state is polled while frames run instead of
    // being read once.
    EXPECT_TRUE(driver.waitUntil("the socket connected", [] {
        return msocket::SocketController::shared()->getState() == msocket::SocketController::STATE_CONNECTED;
    })) << driver.failure();
}

TEST_F(ScreenTest, TheNoSignalOverlayBlocksTheScreensTouchesUntilHidden) {
    ProbeScreen* screen = runProbe();
    screen->addButton();
    NoWifiSignalDialog* overlay = NoWifiSignalDialog::shared();
    overlay->show();
    EXPECT_EQ(Director::shared().getNotificationNode(), overlay);
    advance(0.2f);
    // The opacity is sampled twice, 0.3 s apart. A blink whose period divided that gap evenly
    // would look constant, so a change to its timing may need other waits here.
    const uint8_t early = overlay->getPicture()->getOpacity();
    advance(0.3f);
    EXPECT_NE(overlay->getPicture()->getOpacity(), early);  // it blinks
    screenshot("nowifisignal");

    // This tap is meant to fail. The failure text has to name the button, and the empty log shows
    // that no touch got through.
    EXPECT_FALSE(driver.tap("probebutton", 0.5f));
    EXPECT_NE(driver.failure().find("\"probebutton\""), std::string::npos) << driver.failure();
    EXPECT_TRUE(screen->calls().empty());

    overlay->hide();
    EXPECT_EQ(Director::shared().getNotificationNode(), nullptr);
    ASSERT_TRUE(driver.tap("probebutton")) << driver.failure();
    // Exactly one entry: the blocked attempt was dropped, not held back and delivered once the
    // overlay went.
    EXPECT_EQ(screen->calls(), std::vector<std::string>{"tap"});
}

TEST_F(ScreenTest, HidingTheBusyIndicatorLeavesTheNoSignalOverlayInPlace) {
    ProbeScreen* screen = runProbe();
    screen->addButton();
    BusyDialog::show("Connecting...");
    NoWifiSignalDialog::shared()->show();
    // The overlay was shown last and holds the notification node. Hiding the indicator must leave
    // a node that is not its own, or the button beneath would take touches again.
    BusyDialog::hide();
    EXPECT_EQ(Director::shared().getNotificationNode(), NoWifiSignalDialog::shared());
    EXPECT_FALSE(driver.tap("probebutton", 0.3f));
    NoWifiSignalDialog::shared()->hide();
    EXPECT_TRUE(driver.tap("probebutton")) << driver.failure();
}

TEST_F(ScreenTest, BackgroundHooksReachEveryBaseScreenOfTheRunningScene) {
    ProbeScreen* first = ProbeScreen::create();
    ProbeScreen* second = ProbeScreen::create();
    engine::Scene* scene = BaseScene::wrapInScene(first, "Probe");
    scene->addChild(second);
    scene->addChild(engine::Node::create());  // not a screen: skipped
    Director::shared().runWithScene(scene);
    BaseScene::pauseRunningSceneToBackground();
    BaseScene::resumeRunningSceneFromBackground();
    // Comparing the whole log shows that each hook ran once per screen, in order, for the wrapped
    // screen as well as for the one added beside it.
    for (ProbeScreen* screen : {first, second})
        EXPECT_EQ(screen->calls(), (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(ScreenTest, OpeningTheConnectionShowsTheBusyIndicatorExceptOnAnIdleStartScreen) {
    // The game's services, counting the busy indicator's appearances.
    struct Counting : GameScreenServices {
        // Atomic because the controller may call its services from its own threads while the test
        // reads the count.
        std::atomic<int> shown{0};
        void showBusyIndicator(const std::string& text) override {
            ++shown;
            // Passes on to the real service, so the indicator does appear and the later check that
            // it is hidden again means something.
            GameScreenServices::showBusyIndicator(text);
        }
    };
    struct Case {
        const char* what;
        bool splash;
        int busyShown;
    } cases[] = {{"menu screen", false, 1}, {"start screen without a login", true, 0}};
    msocket::SocketController* socket = msocket::SocketController::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case starts the count at 0. The test keeps its own share of it to read
        // the count after handing it to the controller.
        auto services = std::make_shared<Counting>();
        socket->setScreenServices(services);
        if (c.splash) {
            startSplash(SplashScene::LOGIN);
        } else {
            runProbe();
        }
        advance(0.1f);
        socket->open();
        ASSERT_TRUE(driver.waitUntil("the socket connected", [socket] {
            return socket->getState() == msocket::SocketController::STATE_CONNECTED;
        })) << driver.failure();
        advance(0.1f);
        EXPECT_EQ(services->shown.load(), c.busyShown);
        EXPECT_FALSE(BusyDialog::shared()->isShown());
        // Closes the connection so that the next case opens one from the start, not on a socket
        // already connected.
        socket->closeSync();
    }
    // The controller is shared between tests, so the counting services are swapped for plain ones.
    socket->setScreenServices(std::make_shared<GameScreenServices>());
}

TEST_F(ScreenTest, TheControllersReturnToLoginOpensTheStartScreenInLoginMode) {
    runProbe();
    GameScreenServices services;
    // Called directly on a local object, without the controller. The false here makes the true
    // after the switch meaningful.
    EXPECT_FALSE(services.isStartScreenRunning());
    services.returnToLogin();
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    EXPECT_TRUE(services.isStartScreenRunning());
    // The start screen is running but idle: in LOGIN mode it waits for the player, so it does not
    // count as logging in.
    EXPECT_FALSE(services.isStartScreenLoggingIn());
    EXPECT_EQ(SplashScene::running()->getStartMode(), SplashScene::LOGIN);
}
