// The push-token component against the real quorvanta-server: what it sends, when, and what the
// server stores; the cache file across restarts; failures that are tried again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "StoredPushTokens.h"
#include "data/ContentConfig.h"
#include "data/EventCenter.h"
#include "data/UserData.h"
#include "engine/support/EngineTestSupport.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "plugins/GCMHelper.h"

namespace {

using plugin::GCMHelper;
using servertest::ScratchServer;
using Rows = std::vector<plugintest::PushToken>;

// One server process serves the whole suite, and its rows stay from test to test. The tests
// therefore use distinct token texts, and a new test should bring its own. Client state is rebuilt
// for each test in a folder of its own, where the component keeps its cache file "user-reg".
class PushRegistration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<ScratchServer>("push-registration");
        ASSERT_TRUE(server->started());
    }
    static void TearDownTestSuite() {
        // The HTTP client goes first, so that it is not left running against a server that has
        // already been stopped.
        engine::HttpClient::destroyInstance();
        server.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(server);
        engine::Director::shared().reset();
        writable = folder.path();
        // The writable path must point to the test's folder before UserDefault is reloaded and the
        // component is initialised; otherwise they could pick up the state of an earlier test.
        engine::FileUtils::shared().setWritablePath(writable.string());
        engine::UserDefault::shared().reload();
        ContentConfig::shared().setBaseUrl(plugintest::baseUrl(*server));
        qozuser::UserData::shared()->platformCode = 1;
        // The id -1 stands for nobody logged in; a token that arrives in this state is kept but
        // not sent.
        qozuser::UserData::shared()->me->id = -1;
        GCMHelper::shared()->initialize();
    }
    void TearDown() override {
        GCMHelper::shared()->shutdown();
        qozuser::UserData::shared()->me->id = -1;
        ContentConfig::shared().reset();
        engine::Director::shared().reset();
    }

    // Counts log lines that contain the text; a line counts once even if the text occurs in it
    // twice.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& line : log.lines())
            if (line.find(part) != std::string::npos)
                ++n;
        return n;
    }

    // Runs `step` and, when it sent a registration, the main loop until its outcome is known.
    // Returns how many registrations it sent.
    int sentBy(const std::function<void()>& step) {
        // Works purely from log lines counted before and after the step. If the step logs one
        // registration, the loop pumps the main thread queue until the outcome count has risen by
        // one; if it logs none, the loop ends at once. Rewording those log texts in the component
        // breaks this helper.
        const int before = count("registering the push token");
        const int outcomesBefore = outcomes();
        step();
        const int sent = count("registering the push token") - before;
        // The deadline turns a lost answer into a failed expectation after 20 seconds instead of a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (outcomes() < outcomesBefore + sent && std::chrono::steady_clock::now() < deadline) {
            engine::Director::shared().getScheduler()->runFunctionsInMainThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(outcomes(), outcomesBefore + sent) << "a registration got no outcome";
        return sent;
    }
    // These three texts are the possible ends of a registration, and sentBy relies on exactly one
    // being logged for each request.
    int outcomes() { return count("Send token successfully") + count("Response failed") + count("No Response"); }

    int login(int user) {
        return sentBy([user] {
            // The id is set before the event, so that the login handler finds the new user.
            qozuser::UserData::shared()->me->id = user;
            EventCenter::shared()->dispatchEvent(EventCenter::EVENT_LOGIN);
        });
    }
    int newToken(const std::string& token) {
        return sentBy([&token] { GCMHelper::shared()->onReceiveRegistrationToken(token); });
    }
    // The server's rows for one token.
    static Rows stored(const std::string& token) {
        Rows rows;
        for (const auto& row : plugintest::storedPushTokens(*server))
            if (row.regId == token)
                rows.push_back(row);
        return rows;
    }

    static std::unique_ptr<ScratchServer> server;
    enginetest::LogCapture log;
    enginetest::TempDir folder;
    std::filesystem::path writable;
};

std::unique_ptr<ScratchServer> PushRegistration::server;

TEST_F(PushRegistration, ATokenBeforeAnyLoginIsStoredAndSentAtTheFirstLoginOnly) {
    // Nobody is logged in, so the token goes to UserDefault and nothing is sent. The first login
    // of user 42 sends it; the second finds the entry for 42 and sends nothing. In the stored row,
    // "42" is the user and "1" matches the platformCode from SetUp.
    EXPECT_EQ(newToken("early-token"), 0);
    EXPECT_EQ(engine::UserDefault::shared().getStringForKey("key_registration_token"), "early-token");
    EXPECT_TRUE(stored("early-token").empty());

    EXPECT_EQ(login(42), 1);
    EXPECT_EQ(stored("early-token"), (Rows{{"early-token", "42", "1"}}));
    EXPECT_EQ(GCMHelper::shared()->getEntry(42), "early-token");
    EXPECT_EQ(login(42), 0);
}

TEST_F(PushRegistration, ATokenThatComesBeforeTheLaunchInitialisedTheComponentIsKept) {
    // Shutting down recreates the moment before launch: the token arrives while the component is
    // not initialised, and initialize must then pick it up from UserDefault.
    GCMHelper::shared()->shutdown();
    EXPECT_EQ(newToken("before-launch-token"), 0);
    EXPECT_EQ(engine::UserDefault::shared().getStringForKey("key_registration_token"), "before-launch-token");
    GCMHelper::shared()->initialize();
    EXPECT_EQ(GCMHelper::shared()->getRegistrationToken(), "before-launch-token");
    EXPECT_EQ(login(61), 1);
    EXPECT_EQ(stored("before-launch-token"), (Rows{{"before-launch-token", "61", "1"}}));
}

TEST_F(PushRegistration, WithoutATokenALoginSendsNothing) {
    EXPECT_EQ(login(42), 0);
    EXPECT_FALSE(std::filesystem::exists(writable / "user-reg"));
}

TEST_F(PushRegistration, ASecondUserOnTheDeviceGetsTheSameTokenOnceMore) {
    newToken("shared-device-token");
    EXPECT_EQ(login(7), 1);
    EXPECT_EQ(login(8), 1);
    // The client's cache has one entry per user, so user 7 is not sent again although the server's
    // row now belongs to user 8.
    EXPECT_EQ(login(7), 0);
    EXPECT_EQ(login(8), 0);
    // The server keeps one owner per token: the last user registered.
    EXPECT_EQ(stored("shared-device-token"), (Rows{{"shared-device-token", "8", "1"}}));
    EXPECT_EQ(GCMHelper::shared()->getEntry(7), "shared-device-token");
    EXPECT_EQ(GCMHelper::shared()->getEntry(8), "shared-device-token");
}

TEST_F(PushRegistration, ARefreshedTokenDropsTheCacheAndIsSentForTheLoggedInUser) {
    newToken("token-before");
    login(5);
    login(6);
    // User 6 is the one logged in, so the new token is sent for 6 at once. The entry of user 5 is
    // dropped as well, which is why the login of 5 at the end sends again.
    EXPECT_EQ(newToken("token-after"), 1);
    EXPECT_EQ(stored("token-after"), (Rows{{"token-after", "6", "1"}}));
    EXPECT_EQ(GCMHelper::shared()->getEntry(5), "");
    EXPECT_EQ(GCMHelper::shared()->getEntry(6), "token-after");
    // The same token again changes nothing.
    EXPECT_EQ(newToken("token-after"), 0);
    // The other user gets the new token at the next login.
    EXPECT_EQ(login(5), 1);
}

TEST_F(PushRegistration, TheCacheSurvivesARestart) {
    newToken("restart-token");
    login(11);
    // Imitates a restart within one process: shut down, forget the user, reread the stored values
    // and initialise again. User 11 is then known from the cache file, while user 12 has no entry
    // and is sent.
    GCMHelper::shared()->shutdown();
    qozuser::UserData::shared()->me->id = -1;
    engine::UserDefault::shared().reload();
    GCMHelper::shared()->initialize();
    EXPECT_EQ(GCMHelper::shared()->getRegistrationToken(), "restart-token");
    EXPECT_EQ(GCMHelper::shared()->getEntry(11), "restart-token");
    EXPECT_EQ(login(11), 0);
    EXPECT_EQ(login(12), 1);
}

TEST_F(PushRegistration, AFailedRegistrationIsTriedAgainAtTheNextLogin) {
    newToken("retry-token");
    // Nothing listens on port 1.
    ContentConfig::shared().setBaseUrl("http://127.0.0.1:1");
    EXPECT_EQ(login(21), 1);
    EXPECT_EQ(count("Response failed"), 1);
    // An entry is written only after a successful registration. Had the failure left one, the next
    // login would send nothing and the server would never learn the token.
    EXPECT_EQ(GCMHelper::shared()->getEntry(21), "");
    EXPECT_FALSE(std::filesystem::exists(writable / "user-reg"));

    ContentConfig::shared().setBaseUrl(plugintest::baseUrl(*server));
    EXPECT_EQ(login(21), 1);
    EXPECT_EQ(stored("retry-token"), (Rows{{"retry-token", "21", "1"}}));
    EXPECT_EQ(login(21), 0);
}

TEST_F(PushRegistration, ValuesAreUrlEncodedSoTheServerStoresThemExactly) {
    // The token mixes characters with a meaning in URL-encoded data: & and = separate fields, +
    // can be read as a space, % starts an escape and # a fragment. It ends with a two-byte UTF-8
    // character.
    const std::string token = "a&name=99 b+c/%?#\xC3\xA9";
    newToken(token);
    EXPECT_EQ(login(31), 1);
    EXPECT_EQ(stored(token), (Rows{{token, "31", "1"}}));
}

TEST_F(PushRegistration, ADamagedCacheFileIsLoggedAndEveryUserRegisteredAgain) {
    newToken("damaged-cache-token");
    login(41);
    GCMHelper::shared()->shutdown();
    // The file is replaced after shutdown and before initialize, which reads it. The temporary
    // stream closes at the end of the statement, so the cut-off text is on disk by then.
    std::ofstream(writable / "user-reg", std::ios::trunc) << "<plist><dict><key>41</key>";
    GCMHelper::shared()->initialize();
    EXPECT_EQ(count("is damaged"), 1);
    EXPECT_EQ(login(41), 1);
    EXPECT_EQ(GCMHelper::shared()->getEntry(41), "damaged-cache-token");
}

TEST_F(PushRegistration, OtherNamedEventsAreLoggedAndIgnored) {
    newToken("logout-token");
    // The id is set directly, without a login event, so a token and a user are both present and
    // unsent. Only the event's name then keeps the component from registering.
    qozuser::UserData::shared()->me->id = 51;
    EXPECT_EQ(sentBy([] { EventCenter::shared()->dispatchEvent(EventCenter::EVENT_LOGOUT); }), 0);
    EXPECT_EQ(count("Receive event_logout event at receiveEvent"), 1);
}

}  // namespace
