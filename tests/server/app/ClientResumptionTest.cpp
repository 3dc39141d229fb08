// The client's own socket controller and player data against the real server binary: the
// secret of the login reply is kept with the player data, and the ReconnectionRequest that the
// controller sends after reopening carries it, so the session is resumed; without it, it is not.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "GlobalNames.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "msocket/SocketController.h"
#include "msocket/requests/LoginRequest.h"
#include "msocket/requests/UserInfoRequest.h"

using namespace servertest;

namespace {

// The codes and success flags of the responses the controller delivered, in order.
class ResponseLog {
public:
    ResponseLog() {
        listener = engine::EventListenerCustom::create(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
            auto* response = static_cast<msocket::IResponse*>(event->getUserData());
            std::lock_guard<std::mutex> lock(mutex);
            seen.emplace_back(response->msgId, response->success);
            if (response->msgId == msocket::LoginResponse::CODE)
                userId = static_cast<msocket::LoginResponse*>(response)->userId;
        });
        engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(listener, 5);
    }
    ~ResponseLog() { engine::Director::shared().getEventDispatcher()->removeEventListener(listener); }
    bool has(int code, bool success) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [c, s] : seen)
            if (c == code && s == success)
                return true;
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        seen.clear();
    }
    long loggedInAs() {
        std::lock_guard<std::mutex> lock(mutex);
        return userId;
    }

private:
    engine::EventListenerCustom* listener = nullptr;
    std::mutex mutex;
    std::vector<std::pair<int, bool>> seen;
    long userId = 0;
};

// Runs the main loop (where posted response work runs) until `done` or a generous bound.
bool pumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        engine::Director::shared().mainLoop(1.0f / 60);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

class ClientResumption : public AppFixture {};

TEST_F(ClientResumption, TheControllersReconnectionCarriesTheSecretThePlayerDataKeeps) {
    startServer();
    std::string writable = (root / "writable").string();
    std::filesystem::create_directories(writable);
    engine::FileUtils::shared().setWritablePath(writable + "/");
    engine::UserDefault::shared().reload();
    auto* user = qozuser::UserData::shared();
    user->initialize();
    user->langId = 2;
    ResponseLog responses;
    // Stopped and released however the test ends, so that no thread of it outlives the test.
    auto stop = [](msocket::SocketController* c) {
        c->shutdown();
        c->release();
    };
    std::unique_ptr<msocket::SocketController, decltype(stop)> owner(new msocket::SocketController(), stop);
    auto* controller = owner.get();
    msocket::SocketController::Settings settings;
    settings.openWaitStepMillis = 2;
    controller->setSettings(settings);
    msocket::ServerConfig address;
    address.host = "127.0.0.1";
    address.port = static_cast<unsigned short>(server->gamePort());
    controller->setServerConfig(address);
    controller->initialize();

    controller->send(msocket::LoginRequest::create("resume-device", "", user->mobileInfo, user->platformCode, 2));
    ASSERT_TRUE(pumpUntil([&] { return !user->resumeSecret().empty(); })) << "the login reply's secret was not kept";
    EXPECT_EQ(user->resumeSecret().size(), 32u);
    // What the start-up flow takes from the login reply.
    user->me->id = static_cast<int>(responses.loggedInAs());
    EXPECT_EQ(server->log().find(user->resumeSecret()), std::string::npos) << "the secret was logged";

    // The connection drops and reopens for the next request: the controller's ReconnectionRequest
    // resumes the session, and the request after it is served.
    struct Case {
        const char* what;
        bool keepSecret;
        bool resumed;
    } cases[] = {{"with the kept secret", true, true}, {"without a secret", false, false}};
    for (const Case& c : cases) {
        if (!c.keepSecret)
            user->setResumeSecret({});
        controller->close();
        ASSERT_TRUE(pumpUntil([&] { return controller->getState() == msocket::SocketController::STATE_CLOSED; }));
        responses.clear();
        controller->send(msocket::UserInfoRequest::create(user->me->id));
        if (c.resumed) {
            ASSERT_TRUE(pumpUntil([&] { return responses.has(300005, true); })) << c.what;
            EXPECT_TRUE(responses.has(3, true)) << c.what;
            // The player data marks the session as logged in from work posted to the main loop.
            EXPECT_TRUE(pumpUntil([&] { return user->loggedIn.load(); })) << c.what;
        } else {
            ASSERT_TRUE(pumpUntil([&] { return responses.has(9999, false); })) << c.what;
            // Let posted work run before looking at the player data.
            for (int frame = 0; frame < 10; ++frame)
                engine::Director::shared().mainLoop(1.0f / 60);
            EXPECT_FALSE(responses.has(3, true)) << c.what;
            EXPECT_FALSE(responses.has(300005, true)) << c.what;
            EXPECT_FALSE(user->loggedIn) << c.what;
        }
    }
}
