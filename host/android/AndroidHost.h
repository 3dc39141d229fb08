// The Android implementation of the host services: each call is a static method of the host
// activity "com/qaf/quorvanta/AppActivity", looked up by name and signature through JNI, with
// the local references released after the call. A method the activity lacks (or one that
// throws) makes the call do nothing and a query give its default: "" for texts, true for the
// connectivity, false for the advertising show calls.
//
// The analytics calls go to optional static methods of the same class (ANALYTICS_* below),
// since the analytics library lives on the Java side as well.
//
// Wiring: JNI_OnLoad attaches the JVM (attach()); the application's launch calls initialize()
// once, before the analytics and push components; shutdown() at the end uninstalls it and
// drops the class reference.
#pragma once

#include <jni.h>

#include <mutex>
#include <string>

#include "plugins/HostServices.h"

namespace androidhost {

class AndroidHost : public plugin::HostServices {
public:
    static constexpr char ACTIVITY_CLASS[] = "com/qaf/quorvanta/AppActivity";

    static constexpr char GET_UUID[] = "getUUID";
    static constexpr char GET_UUID_SIGNATURE[] = "()Ljava/lang/String;";
    static constexpr char GET_VERSION[] = "getVersion";
    static constexpr char GET_VERSION_SIGNATURE[] = "()Ljava/lang/String;";
    static constexpr char VIBRATE[] = "vibrate";
    static constexpr char VIBRATE_SIGNATURE[] = "(I)V";
    static constexpr char MAIL[] = "mail";
    static constexpr char MAIL_SIGNATURE[] = "(Ljava/lang/String;Ljava/lang/String;)V";
    static constexpr char IS_CONNECTED[] = "isConnected";
    static constexpr char IS_CONNECTED_SIGNATURE[] = "()Z";
    static constexpr char AD_INITIALIZE[] = "initialize";
    static constexpr char AD_INITIALIZE_SIGNATURE[] = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    static constexpr char SHOW_INTERSTITIAL[] = "showInterstitial";
    static constexpr char SHOW_FULLSCREEN[] = "showFullscreen";
    static constexpr char SHOW_BANNER[] = "showBanner";
    static constexpr char SHOW_BANNER_SIGNATURE[] = "(Z)V";

    static constexpr char ANALYTICS_INITIALIZE[] = "analyticsInitialize";       // (I)V, the dispatch period
    static constexpr char ANALYTICS_START_SESSION[] = "analyticsStartSession";  // ()V
    static constexpr char ANALYTICS_STOP_SESSION[] = "analyticsStopSession";    // ()V
    static constexpr char ANALYTICS_SCREEN[] = "analyticsScreen";               // (Ljava/lang/String;)V
    static constexpr char ANALYTICS_EVENT[] =
        "analyticsEvent";  // (String category, String action, String label, int value)
    static constexpr char ANALYTICS_DISPATCH[] = "analyticsDispatch";  // ()V

    static AndroidHost& shared();

    // Keeps the JVM and, when the activity class can be found from this thread (the loading
    // thread sees the application's classes), a global reference to it.
    void attach(JavaVM* vm);
    void initialize();
    void shutdown();

    std::string getUniqueId() override;
    std::string getVersion() override;
    void vibrate(int milliseconds) override;
    bool mail(const std::string& subject, const std::string& to) override;
    bool isConnected() override;

    void initializeAds(const std::string& first, const std::string& second, const std::string& third) override;
    bool showInterstitial() override;
    bool showFullscreen() override;
    void showBanner(bool visible) override;

    void initializeAnalytics(int dispatchPeriodSeconds) override;
    void startAnalyticsSession() override;
    void stopAnalyticsSession() override;
    void logAnalyticsScreen(const std::string& name) override;
    void logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                           int value) override;
    void dispatchAnalytics() override;

private:
    struct StaticMethod;
    // The method on the calling thread (attached when needed), or an invalid one with the
    // pending exception cleared and a log line.
    StaticMethod find(const char* name, const char* signature);
    // False (and a log line) when the call threw.
    static bool succeeded(JNIEnv* env, const char* name);
    // A static void method taking only texts; false when the method is missing.
    bool callWithTexts(const char* name, const char* signature, std::initializer_list<std::string> texts);
    bool callWithoutArguments(const char* name);
    std::string callForText(const char* name, const char* signature);

    std::mutex mutex_;
    JavaVM* vm_ = nullptr;
    jclass activity_ = nullptr;  // global reference
};

}  // namespace androidhost
