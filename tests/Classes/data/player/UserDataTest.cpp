// The local player's record: preferences, emoticons, the login reset and the replies it
// follows through the "n.response" event.
#include <gtest/gtest.h>

#include "msocket/responses/FindingResponse.h"
#include "scenes/FindingScene.h"

#include <climits>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "GlobalNames.h"
#include "data/LevelHelper.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"
#include "msocket/SocketController.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/UserInfoResponse.h"
#include "network/TCPServerSocket.h"
#include "network/TCPSocket.h"

namespace qozuser {
namespace {

using namespace std::chrono_literals;

// Gives each test an empty writable directory of its own. The preferences, the file utilities and
// the director are shared objects of the process, so what a test changes in them outlives its
// UserData unless SetUp clears it.
class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("qv-userdata-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left behind.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::FileUtils::shared().setWritablePath(dir.string() + "/");
        // Comes after the new path is set, so that the preferences are read again from the empty
        // directory instead of keeping the values of the previous test.
        engine::UserDefault::shared().reload();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        engine::setLogToStderr(true);
    }

    // Sends a response through the event, as the receiving thread does, then runs the posted work.
    template <typename T>
    void deliver(UserData& user, bool success, const std::string& body, int runFrames = 1) {
        // The prototype serves just to call parse; the response that parse returns is the one that
        // is sent.
        T prototype;
        msocket::IResponse* response = prototype.parse(success, body);
        // parse is given the status and the body but no message code, so the code is filled in
        // before the event goes out.
        response->msgId = T::CODE;
        response->success = success;
        engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_RESPONSE, response);
        // Until the main thread has run the work, the listener holds its own reference.
        EXPECT_EQ(response->getReferenceCount(), 2u);
        // Gives up the test's own reference before any frame runs, so the posted work has to
        // manage with the reference the listener took.
        response->release();
        for (int i = 0; i < runFrames; ++i) {
            engine::Director::shared().mainLoop(1.0f / 60);
        }
        (void)user;
    }

    std::filesystem::path dir;
};

// A count is held to 0..1000 and each question is worth ten points, so the maximum is at most
// 10000. 214748365 * 10 is 2147483650, just above the largest 32-bit int, 2147483647.
TEST(MatchQuestions, ACountFromTheServerIsHeldWhereItEnters) {
    // Ten points a question: 214,748,365 questions overflowed an int, and negative counts
    // made negative bars.
    struct Case {
        int sent;
        int kept;
        float maxPoints;
    } cases[] = {
        {5, 5, 50.f},         {0, 0, 0.f},          {-3, 0, 0.f},
        {1000, 1000, 10000.f}, {214748365, 1000, 10000.f}, {INT_MAX, 1000, 10000.f}, {INT_MIN, 0, 0.f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qozuser::UserData::matchQuestionsFrom(c.sent), c.kept) << c.sent;
        // Takes the count as sent, not the kept one, so maxPointsFor has to apply the limits
        // itself: -3 gives 0 points, not -30.
        EXPECT_FLOAT_EQ(qozuser::UserData::maxPointsFor(c.sent), c.maxPoints) << c.sent;

        // Where a match's count enters.
        msocket::FindingResponse match;
        match.questionCount = c.sent;
        // Stores into the shared UserData rather than a local one, so the values of the last row
        // stay there after the test.
        FindingScene::storeMatch(match);
        EXPECT_EQ(qozuser::UserData::shared()->matchQuestionCount, c.kept) << c.sent;
        EXPECT_FLOAT_EQ(qozuser::UserData::shared()->matchMaxPoints, c.maxPoints) << c.sent;
    }
}

TEST_F(UserDataTest, StartsWithTheDocumentedDefaults) {
    UserData user;
    EXPECT_EQ(user.pointBarMax, 1000);
    EXPECT_FALSE(user.loggedIn);
    EXPECT_EQ(user.gameId, -1);
    EXPECT_EQ(user.stake, 1000);
    EXPECT_EQ(user.langId, -1);
    EXPECT_EQ(user.me->id, -1);
    EXPECT_EQ(user.me->loginType, PlayerData::LOGIN_NONE);
    EXPECT_EQ(user.opponent->id, -1);
    EXPECT_FALSE(user.mission->available);
    EXPECT_STREQ(UserData::DEVICE_TYPE, "Android_");
}

TEST_F(UserDataTest, InitializeReadsTheLanguageAndSetsThePlatform) {
    // Has to be stored before initialize, which reads it; until then langId is -1.
    engine::UserDefault::shared().setIntegerForKey(global::PREF_LANG_ID.key, 7);
    UserData user;
    user.initialize();
    EXPECT_EQ(user.langId, 7);
    EXPECT_EQ(user.platformCode, 1);
    EXPECT_EQ(user.mobileInfo, "android");
    EXPECT_EQ(user.findingWaitSeconds, 8);

    user.savePreferLangId(3);
    EXPECT_EQ(user.langId, 3);
    // Flushed: a fresh read of the store sees it.
    engine::UserDefault::shared().reload();
    // The fallback of -1 differs from the saved 3, so a value that never reached the store would
    // show.
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_LANG_ID.key, -1), 3);
}

// The index counts from 0 and the picture from 1, padded to two digits: index 8 gives "09.png" and
// index 9 gives "10.png".
TEST_F(UserDataTest, EmoticonPicturesAreNumberedFromOneWithTwoDigits) {
    const std::pair<size_t, std::string> names[] = {{0, "01.png"}, {8, "09.png"}, {9, "10.png"}, {11, "12.png"}};
    for (const auto& [index, name] : names) {
        EXPECT_EQ(UserData::emoticonPictureName(index), name);
    }
    // Read from the property list at construction; a repeated code keeps its later picture.
    engine::ValueVector codes;
    // Writes the codes ":1" to ":11" and then ":1" again, which makes twelve items with eleven
    // distinct codes.
    for (int i = 1; i <= 12; ++i) {
        std::string code = ":";
        code += std::to_string(i == 12 ? 1 : i);
        codes.emplace_back(code);
    }
    // The list has to be in place before the UserData below is constructed, as the constructor
    // reads it.
    ASSERT_TRUE(engine::FileUtils::shared().writeValueVectorToFile(codes, dir.string() + "/emoticon.plist"));
    UserData user;
    ASSERT_EQ(user.emoticonNames.size(), 12u);
    EXPECT_EQ(user.emoticonNames[1].asString(), ":2");
    // The names keep the repeat, the map from code to picture does not. ":1" first gets "01.png"
    // from index 0 and then "12.png" from index 11.
    EXPECT_EQ(user.emoticonFiles.size(), 11u);
    EXPECT_EQ(user.emoticonFiles.at(":1"), "12.png");
    EXPECT_EQ(user.emoticonFiles.at(":11"), "11.png");
}

// lastLogin is the value put in the preferences; loginType and meName are what the player must
// have after setup.
struct SetupCase {
    const char* name;
    int lastLogin;
    int loginType;
    const char* meName;
};

// Test listings show the case's name instead of its bytes.
void PrintTo(const SetupCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter to the existing fixture, so each case also starts with an empty directory and
// fresh preferences.
class UserDataSetupTest : public UserDataTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(UserDataSetupTest, ReadsTheStoredAccount) {
    auto& preferences = engine::UserDefault::shared();
    // The social account is stored in every case, whatever the last login was, so the test shows
    // that the last login decides whether it is used.
    preferences.setIntegerForKey(global::PREF_LAST_LOGIN.key, GetParam().lastLogin);
    preferences.setStringForKey(global::PREF_FB_ID.key, "fb42");
    preferences.setStringForKey(global::PREF_FB_NAME.key, "Ann");
    preferences.setStringForKey(global::PREF_FB_COVER_ID.key, "cover7");
    preferences.setStringForKey(global::PREF_FB_PROFILE_FILE.key, "me.png");
    preferences.setStringForKey(global::PREF_FB_COVER_FILE.key, "cover.png");
    UserData user;
    user.me->loginType = 1;  // from an earlier login, for the unknown value
    user.me->name = "before";
    user.setup();
    EXPECT_EQ(user.me->loginType, GetParam().loginType);
    // The stored name "Ann" is taken over for a social login; in the other cases the name set
    // above stays.
    EXPECT_EQ(user.me->name, GetParam().meName);
    EXPECT_EQ(user.opponent->loginType, PlayerData::LOGIN_DEVICE);
    if (GetParam().lastLogin == PlayerData::LOGIN_SOCIAL) {
        EXPECT_EQ(user.me->socialId, "fb42");
        EXPECT_EQ(user.me->socialCoverId, "cover7");
        EXPECT_EQ(user.me->profilePhotoFile, "me.png");
        EXPECT_EQ(user.me->coverPhotoFile, "cover.png");
    } else {
        EXPECT_EQ(user.me->socialId, "");
    }
}

// The unknown value 5 leaves the login type at the 1 set beforehand, while a stored 0 replaces it
// with 0.
INSTANTIATE_TEST_SUITE_P(LastLogin, UserDataSetupTest,
                         ::testing::Values(SetupCase{"Never", 0, 0, "before"}, SetupCase{"Device", 1, 1, "before"},
                                           SetupCase{"Social", 2, 2, "Ann"}, SetupCase{"Unknown", 5, 1, "before"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDataTest, ResetLoginForgetsTheAccountAndLogsOutOfTheSocialNetwork) {
    engine::UserDefault::shared().setIntegerForKey(global::PREF_LAST_LOGIN.key, 2);
    UserData user;
    int logouts = 0;
    user.setSocialLogout([&logouts] { ++logouts; });
    user.me->loginType = PlayerData::LOGIN_SOCIAL;
    user.me->id = 1001;
    user.gameId = 55;
    user.resetLogin();
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(user.me->loginType, PlayerData::LOGIN_NONE);
    EXPECT_EQ(user.me->id, -1);
    EXPECT_EQ(user.gameId, -1);
    // Read with a fallback of -1, so the 0 must really have been written; a key that was merely
    // erased would give -1.
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_LAST_LOGIN.key, -1), 0);
    // A device account has nothing to log out of.
    user.me->loginType = PlayerData::LOGIN_DEVICE;
    user.resetLogin();
    EXPECT_EQ(logouts, 1);
}

TEST_F(UserDataTest, ResetOfflinePlayDataStartsTheGradeOver) {
    UserData user;
    user.offlineScore = 6;
    for (int i = 0; i < 5; ++i) {
        helper::LevelHelper::shared()->caculateLevel(true, 10);
    }
    // Makes sure there is a grade to lose. LevelHelper is shared, and without this check the
    // expectations below could pass on a helper that was at level 1 all along.
    ASSERT_GT(helper::LevelHelper::shared()->getLevel(), 1);
    user.resetOfflinePlayData();
    EXPECT_EQ(user.offlineScore, 0);
    EXPECT_EQ(helper::LevelHelper::shared()->getLevel(), 1);
    EXPECT_EQ(helper::LevelHelper::shared()->getExp(), 0);
}

TEST_F(UserDataTest, FollowsUserInfoAndReconnectionRepliesOnTheMainThread) {
    UserData user;
    user.initialize();
    // The literals are split after each "\x01" because a hex escape takes in all hex digits that
    // follow it, so "\x019999" would be a single escape. The failed reply carries a full body,
    // which must not reach the balance.
    deliver<msocket::UserInfoResponse>(user, false, "1001\x01" "9999\x01" "99");
    EXPECT_EQ(user.coin, 0);
    deliver<msocket::UserInfoResponse>(user, true, "1001\x01" "7200\x01" "9");
    // The balance and the level are each kept twice, on the user and on its player record, and one
    // reply has to update both.
    EXPECT_EQ(user.coin, 7200);
    EXPECT_EQ(user.me->coin, 7200);
    EXPECT_EQ(user.level, 9);
    EXPECT_EQ(user.me->level, 9);

    deliver<msocket::ReconnectionResponse>(user, false, "");
    EXPECT_FALSE(user.loggedIn);
    deliver<msocket::ReconnectionResponse>(user, true, "-1");
    EXPECT_TRUE(user.loggedIn);
}

// The smallest game-server stand-in: accepts one connection and collects the message texts.
class TextCollector {
public:
    // Port 0 lets the system pick a free port, which port() reports. The thread is started in the
    // body and not in the initializer list, because it uses the mutex and the condition variable,
    // which are declared after it and would not be constructed yet.
    TextCollector() : listener("127.0.0.1", 0) {
        thread = std::thread([this] {
            std::shared_ptr<TCPSocket> socket;
            try {
                // Blocks until a client connects. When the destructor shuts the listener down
                // first, the exception ends the thread quietly.
                socket.reset(listener.accept());
            } catch (...) {
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Published under the lock so that the destructor can shut the connection down
                // while this thread is blocked in recv.
                connection = socket;
            }
            msocket::FrameSplitter splitter(msocket::CLIENT_FRAME_LAYOUT, msocket::MAX_FRAME_PAYLOAD);
            char buffer[4096];
            for (;;) {
                int received = 0;
                try {
                    received = socket->recv(buffer, sizeof buffer);
                } catch (...) {
                    return;
                }
                if (received <= 0) {
                    return;
                }
                splitter.append(buffer, static_cast<size_t>(received));
                // One read may hold part of a frame or several frames. The splitter keeps what is
                // incomplete for the next read, and this loop takes out what is whole.
                while (splitter.next() == msocket::FrameSplitter::Result::Frame) {
                    auto texts = msocket::parseEnvelope(splitter.payload().data(), splitter.payload().size());
                    std::lock_guard<std::mutex> lock(mutex);
                    // A payload that isn't a valid envelope adds no texts, and the collector goes
                    // on with the next frame.
                    if (texts) {
                        received_.insert(received_.end(), texts->begin(), texts->end());
                    }
                    changed.notify_all();
                }
            }
        });
    }
    // The order matters: shutting down the listener wakes accept, shutting down the connection
    // wakes recv, and then the thread can be joined. The lock is released before the join, because
    // the thread may need it on its way out.
    ~TextCollector() {
        ::shutdown(listener.getDescriptor(), SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (connection) {
                connection->shutdown();
            }
        }
        thread.join();
    }
    // Counts the texts since the start, not since the last call, so a test waits for 1, then 2,
    // then 3. Returns false if they have not come after ten seconds.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return received_.size() >= count; });
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> lock(mutex);
        return received_;
    }
    unsigned short port() { return listener.getLocalPort(); }

private:
    TCPServerSocket listener;
    std::shared_ptr<TCPSocket> connection;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> received_;
};

TEST_F(UserDataTest, RewardsAndPurchasesAskForTheNewBalance) {
    TextCollector server;
    auto* controller = msocket::SocketController::shared();
    msocket::ServerConfig config;
    config.port = server.port();
    // Points the shared controller at the collector before anything below sends a request.
    controller->setServerConfig(config);
    UserData user;
    user.initialize();
    user.me->id = 1001;
    // The request code, 0x04, and then the parameters, here the id set above; several parameters
    // are separated by 0x01, as in the practice request at the end.
    const std::string userInfo = "300005\x04" "1001";
    // Whatever the status: the balance may have changed either way. One at a time, because
    // identical requests in one batch go out once.
    deliver<msocket::FreeChargeResponse>(user, false, "");
    // An expectation, not an assertion, so that the test still reaches closeSync when a text
    // doesn't arrive.
    EXPECT_TRUE(server.waitFor(1));
    deliver<msocket::IAPChargeResponse>(user, true, "300");
    EXPECT_TRUE(server.waitFor(2));
    user.requestIntoPractice();
    EXPECT_TRUE(server.waitFor(3));
    // The shared controller stays usable for later tests; its threads end with the process.
    controller->closeSync();
    // Compares the whole list, so a request sent twice or in another order fails as well as a
    // missing one.
    EXPECT_EQ(server.texts(), (std::vector<std::string>{userInfo, userInfo, std::string("200001\x04" "5\x01" "0")}));
}

}  // namespace
}  // namespace qozuser
