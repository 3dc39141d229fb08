// Work handed to the main thread may be dropped unrun: the director's reset drops the queue
// (between screens' tests and at exit). Whatever that work held must be given back all the
// same: a screen held by a hold let go on another thread, a screen and a response held by
// posted work, and the responses that the listeners read on the receiving thread and keep for
// the main thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "GlobalNames.h"
#include "base/MainThreadHold.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "msocket/responses/GetMissionResponse.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "plugins/PurchasePlugin.h"

namespace {

// Tells when it is freed.
class Watched : public engine::Ref {
public:
    explicit Watched(bool& freed) : freed_(freed) {}
    ~Watched() override { freed_ = true; }

private:
    bool& freed_;
};

enum class Ending { RUN, DROPPED };

const char* nameOf(Ending ending) {
    return ending == Ending::RUN ? "run" : "dropped by a reset";
}

class MainThreadHoldTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::Director::shared().reset();
    }
    void TearDown() override {
        engine::Director::shared().reset();
        engine::setLogToStderr(true);
    }
    // The queued work runs (a frame) or is dropped unrun (a reset of the director).
    static void end() {
        if (GetParam() == Ending::RUN)
            engine::Director::shared().mainLoop(1.f / 30);
        else
            engine::Director::shared().reset();
    }
    // On a thread of its own, as the receiving thread or a worker would.
    static void onAnotherThread(std::function<void()> body) { std::thread(std::move(body)).join(); }
};

TEST_P(MainThreadHoldTest, AHoldLetGoOnAnotherThreadIsReleasedOnTheMainThread) {
    bool freed = false;
    auto* screen = new Watched(freed);
    std::shared_ptr<void> hold = holdOnMainThread(screen);
    screen->release();
    onAnotherThread([hold = std::move(hold)]() mutable { hold.reset(); });
    EXPECT_FALSE(freed) << "freed off the main thread";
    end();
    EXPECT_TRUE(freed) << "a hold let go on another thread, its release " << nameOf(GetParam());
}

TEST_P(MainThreadHoldTest, PostedWorkGivesBackItsOwnerAndWhatItKeeps) {
    bool ownerFreed = false;
    bool keptFreed = false;
    auto* owner = new Watched(ownerFreed);
    auto* kept = new Watched(keptFreed);
    bool ran = false;
    onAnotherThread([&] { postToMainThreadHolding([&ran] { ran = true; }, owner, kept); });
    owner->release();
    kept->release();
    EXPECT_FALSE(ownerFreed || keptFreed);
    end();
    EXPECT_EQ(ran, GetParam() == Ending::RUN);
    EXPECT_TRUE(ownerFreed) << "the owner of work " << nameOf(GetParam());
    EXPECT_TRUE(keptFreed) << "what work " << nameOf(GetParam()) << " kept";
}

// The listeners that keep a response beyond its dispatch: each holds it until its main-thread
// work has run or been dropped.
TEST_P(MainThreadHoldTest, ResponsesKeptForTheMainThreadAreGivenBack) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qv-hold-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::FileUtils::shared().setWritablePath(dir.string() + "/");
    qozuser::UserData user;
    user.initialize();
    plugin::PurchasePlugin* store = plugin::PurchasePlugin::shared();
    store->initialize();

    struct Case {
        const char* name;
        int code;
        std::function<msocket::IResponse*()> make;
    };
    const Case cases[] = {
        {"login", msocket::LoginResponse::CODE, [] { return msocket::LoginResponse().parse(false, ""); }},
        {"mission offer", msocket::GetMissionResponse::CODE, [] { return msocket::GetMissionResponse().parse(false, ""); }},
        {"store charge", msocket::IAPChargeResponse::CODE, [] { return msocket::IAPChargeResponse().parse(false, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msocket::IResponse* response = c.make();
        ASSERT_NE(response, nullptr);
        response->msgId = c.code;
        response->retain();  // the test's own look at it
        // As the receiving thread delivers it: dispatched there, then its reference let go.
        onAnotherThread([response] {
            engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_RESPONSE, response);
            response->release();
        });
        EXPECT_GT(response->getReferenceCount(), 1u) << "kept by a listener for the main thread";
        end();
        EXPECT_EQ(response->getReferenceCount(), 1u) << "work " << nameOf(GetParam()) << " still keeps the response";
        response->release();
        // The reset removed the listeners; they come back as after a reset of the game.
        user.initialize();
        store->initialize();
    }
    store->shutdown();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Endings, MainThreadHoldTest, ::testing::Values(Ending::RUN, Ending::DROPPED),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param == Ending::RUN ? "Run" : "DroppedByAReset");
                         });

}  // namespace
