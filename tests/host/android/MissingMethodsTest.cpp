// The bridge against a host activity without the methods it calls (QV_ACTIVITY_PRESENT 1: a
// class with only wrong signatures; 0: no class at all): every call does nothing, every query
// gives its default, and nothing throws or is left pending.

#include "JvmFixture.h"
#include "plugins/Admob.h"
#include "plugins/GAHelper.h"
#include "plugins/NativeCall.h"

namespace {

#if QV_ACTIVITY_PRESENT
using MissingMethods = jnitest::BridgeTest;
#define QV_SUITE MissingMethods
#else
using MissingActivity = jnitest::BridgeTest;
#define QV_SUITE MissingActivity
#endif

TEST_F(QV_SUITE, CallsDoNothingAndQueriesGiveTheirDefaults) {
    EXPECT_EQ(nativecall::getUniqueId(), "");
    EXPECT_EQ(nativecall::getVersion(), "");
    EXPECT_TRUE(nativecall::isConnected());
    EXPECT_FALSE(plugin::Admob::getInstance()->showInterstitial());
    EXPECT_FALSE(plugin::Admob::getInstance()->showFullscreen());
    nativecall::vibrate(50);
    nativecall::mail("subject", "dev@example.org");
    plugin::Admob::getInstance()->initialize("u1", "u2", "u3");
    plugin::Admob::getInstance()->showBanner(true);
    GAHelper::shared()->initialize();
    GAHelper::shared()->startSession();
    GAHelper::shared()->logScreen(GAHelper::SCREEN_HOME);
    GAHelper::shared()->logEvent("c", "a", "l", 1);
    GAHelper::shared()->stopSession();
    EXPECT_FALSE(jnitest::env()->ExceptionCheck());
#if QV_ACTIVITY_PRESENT
    EXPECT_TRUE(logged("com/qaf/quorvanta/AppActivity.getUUID()Ljava/lang/String; not found"));
    EXPECT_TRUE(logged("com/qaf/quorvanta/AppActivity.isConnected()Z not found"));
#else
    EXPECT_TRUE(logged("class com/qaf/quorvanta/AppActivity not found for getUUID"));
#endif
}

}  // namespace
