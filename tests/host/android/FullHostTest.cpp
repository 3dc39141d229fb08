// The bridge against a host activity that has every method: each core call reaches its Java
// method with its arguments and brings back its result, and the host's callbacks, made on a
// Java thread of their own, reach the core on the main thread.

#include <functional>
#include <thread>

#include "GlobalNames.h"
#include "JvmFixture.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "plugins/Admob.h"
#include "plugins/GAHelper.h"
#include "plugins/GCMHelper.h"
#include "plugins/NativeCall.h"

namespace {

// Tests the JNI bridge in both directions inside a live JVM. SetUp builds on BridgeTest, binds the
// callbacks that Java code calls, and empties the activity's record of calls. Most tests then make
// core calls and compare them with the text that takeCalls brings back. The last test goes the
// other way: a Java method fires callbacks from its own thread, and the core must deliver them
// when the test runs the scheduler's queue.
const char* const EMOJI = "\xF0\x9F\x98\x80";  // U+1F600, outside the basic plane

class FullHost : public jnitest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Comes after BridgeTest::SetUp, which starts the JVM that FindClass needs. The lookup
        // turns slashes into underscores, so the first method is sought as
        // Java_com_qaf_quorvanta_AppActivity_notifyNetworkState, and a missing export makes
        // bindNatives return false.
        ASSERT_TRUE(jnitest::bindNatives("com/qaf/quorvanta/AppActivity",
                                         {{"notifyNetworkState", "(I)V"}, {"onAdEvent", "(I)V"}}));
        ASSERT_TRUE(jnitest::bindNatives("com/qaf/quorvanta/GCMIntentService",
                                         {{"onReceiveRegistrationToken", "(Ljava/lang/String;)V"}}));
        // The record belongs to a static Java class that outlives each test. Reading it here drops
        // earlier entries, which would otherwise stand before the text the first check expects.
        jnitest::callStaticText("takeCalls");
    }
};

TEST_F(FullHost, EachCallReachesItsActivityMethodWithItsArguments) {
    struct Case {
        const char* name;
        std::function<void()> call;
        // The exact text takeCalls must return after the call. A core call that reaches Java twice
        // is recorded as two lines joined by a newline, as the screen and event cases show.
        std::string recorded;
    };
    // Mixes two-byte letters with a four-byte character. JNI's own modified UTF-8 writes such a
    // character as a surrogate pair, so passing plain UTF-8 straight through would not bring the
    // subject across intact.
    const std::string subject = std::string("G\xC3\xB3p \xC3\xBD ") + EMOJI;
    const std::vector<Case> cases = {
        {"vibrate", [] { nativecall::vibrate(50); }, "vibrate 50"},
        {"mail", [&] { nativecall::mail(subject.c_str(), "dev@example.org"); },
         "mail " + subject + " | dev@example.org"},
        {"ad units", [] { plugin::Admob::getInstance()->initialize("u1", "u2", "u3"); }, "initialize u1 u2 u3"},
        {"interstitial", [] { EXPECT_TRUE(plugin::Admob::getInstance()->showInterstitial()); }, "showInterstitial"},
        {"full screen", [] { EXPECT_TRUE(plugin::Admob::getInstance()->showFullscreen()); }, "showFullscreen"},
        {"banner on", [] { plugin::Admob::getInstance()->showBanner(true); }, "showBanner true"},
        {"banner off", [] { plugin::Admob::getInstance()->showBanner(false); }, "showBanner false"},
        {"analytics", [] { GAHelper::shared()->initialize(); }, "analyticsInitialize 120"},
        {"session start", [] { GAHelper::shared()->startSession(); }, "analyticsStartSession"},
        {"session stop", [] { GAHelper::shared()->stopSession(); }, "analyticsStopSession"},
        {"screen", [] { GAHelper::shared()->logScreen(GAHelper::SCREEN_HOME); },
         "analyticsScreen Android_Home\nanalyticsDispatch"},
        {"event",
         [] {
             // The label "7" must arrive as "Android_7", while the category, action and value 3
             // keep their places. A dispatch call must follow the event.
             GAHelper::shared()->logEvent(GAHelper::EVENT_CATEGORY_CHALLENGE, GAHelper::EVENT_ACTION_CHALLENGE_WIN, "7",
                                          3);
         },
         "analyticsEvent cha_finish win Android_7 3\nanalyticsDispatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // Reading the record also empties it, so each case is compared with its own calls alone
        // and the order of the cases does not matter.
        EXPECT_EQ(jnitest::callStaticText("takeCalls"), c.recorded);
    }
}

TEST_F(FullHost, QueriesBringBackTheActivityAnswers) {
    EXPECT_EQ(nativecall::getUniqueId(), std::string("device-\xC3\xA9") + EMOJI);
    EXPECT_EQ(nativecall::getVersion(), "9.8.7");
    // The activity says "not connected", which must win over the default of true.
    EXPECT_FALSE(nativecall::isConnected());
    EXPECT_EQ(nativecall::getMobileInfo(), "android");
    // Four queries ran but three are recorded: getMobileInfo gave its answer without a recorded
    // activity call.
    EXPECT_EQ(jnitest::callStaticText("takeCalls"), "getUUID\ngetVersion\nisConnected");
}

TEST_F(FullHost, AMethodThatThrowsIsLoggedAndLeavesNoPendingException) {
    JNIEnv* env = jnitest::env();
    jclass type = env->FindClass("com/qaf/quorvanta/AppActivity");
    // The flag is a static Java field, so it makes the next vibrate throw whichever object or
    // thread calls it.
    env->SetStaticBooleanField(type, env->GetStaticFieldID(type, "throwFromVibrate", "Z"), JNI_TRUE);
    nativecall::vibrate(50);
    // With an exception pending, most JNI functions may not be called, so the bridge has to clear
    // it before returning to the core.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(logged("vibrate threw"));
    // The next call works as usual.
    EXPECT_EQ(nativecall::getVersion(), "9.8.7");
    // The JVM is shared by the whole test process, so a flag left on would make vibrate throw in
    // later tests too.
    env->SetStaticBooleanField(type, env->GetStaticFieldID(type, "throwFromVibrate", "Z"), JNI_FALSE);
    env->DeleteLocalRef(type);
}

TEST_F(FullHost, CallbacksFromAHostThreadReachTheCoreOnTheMainThread) {
    plugin::GCMHelper::shared()->initialize();
    struct Seen {
        std::string what;
        bool onMainThread;
    };
    // Collects both kinds of delivery in one list, so the final check also covers the order
    // between network events and ad notifications.
    std::vector<Seen> seen;
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher->addCustomEventListener(global::EVENT_NETWORK, [&](engine::EventCustom* event) {
        seen.push_back({static_cast<const char*>(event->getUserData()), engine::Director::shared().isMainThread()});
    });
    // Registered in a different order from the one expected below, where the failed load comes
    // before the loaded one. The final order must therefore come from the host's calls, not from
    // registration.
    for (const char* name : {global::INTERSTITIAL_LOADED, global::INTERSTITIAL_FAIL_LOADED, global::INTERSTITIAL_OPEN,
                             global::INTERSTITIAL_CLOSED}) {
        std::string copy = name;
        // The address of the list serves as the observer's identity, which lets one
        // removeAllObservers call at the end drop all four.
        engine::NotificationCenter::shared().addObserver(
            &seen,
            [&seen, copy](engine::Ref*) {
                seen.push_back({copy, engine::Director::shared().isMainThread()});
            },
            name);
    }

    JNIEnv* env = jnitest::env();
    auto ints = [env](std::initializer_list<jint> values) {
        jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
        env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.begin());
        return array;
    };
    // Five network codes go in and two events are expected out; likewise six ad codes give four
    // notifications. The remaining codes must be ignored without disturbing their neighbours.
    jintArray states = ints({-1, 1, 0, 2, -2});
    jintArray adEvents = ints({-1, 0, 1, 2, 3, -2});
    const std::string token = std::string("token-") + EMOJI;
    jstring javaToken = androidhost::newJavaString(env, token);
    jclass type = env->FindClass("com/qaf/quorvanta/AppActivity");
    jmethodID fire = env->GetStaticMethodID(type, "fireFromHostThread", "([I[ILjava/lang/String;)V");
    // One run of the queue below must deliver everything, so the callbacks have to be queued by
    // the time this call returns.
    env->CallStaticVoidMethod(type, fire, states, adEvents, javaToken);
    ASSERT_FALSE(env->ExceptionCheck());
    for (jobject local : {static_cast<jobject>(states), static_cast<jobject>(adEvents), static_cast<jobject>(javaToken),
                          static_cast<jobject>(type)})
        env->DeleteLocalRef(local);

    // Nothing has run on the host's thread: it all waits for the main loop.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(engine::UserDefault::shared().getStringForKey(plugin::GCMHelper::key_registration_token), "");
    // Runs the queued work on the test's own thread, which the director must report as the main
    // thread for the onMainThread checks to pass.
    engine::Director::shared().getScheduler()->runFunctionsInMainThread();

    std::vector<std::string> order;
    for (const Seen& s : seen) {
        order.push_back(s.what);
        EXPECT_TRUE(s.onMainThread) << s.what;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"network.disconnect", "network.connect", "interstitial_fail_loaded",
                                               "interstitial_loaded", "interstitial_open", "interstitial_closed"}));
    EXPECT_TRUE(logged("Network disconnected"));
    EXPECT_TRUE(logged("Network connected"));
    EXPECT_EQ(engine::UserDefault::shared().getStringForKey(plugin::GCMHelper::key_registration_token), token);
    EXPECT_EQ(plugin::GCMHelper::shared()->getRegistrationToken(), token);
    // The observers hold a reference to the local list, so they must be gone before it leaves
    // scope.
    engine::NotificationCenter::shared().removeAllObservers(&seen);
    plugin::GCMHelper::shared()->shutdown();
}

}  // namespace
