/*
 * Turns host service calls into static Java calls on whichever thread makes them. A call first
 * goes through find(), which copies the JVM pointer and class reference out under the mutex, then
 * yields a StaticMethod bound to the current thread's JNIEnv. The Java method then runs without
 * the lock, and succeeded() clears anything it threw, because most JNI functions must not be
 * called with an exception pending. Until attach() has supplied a JVM, find() gives an invalid
 * StaticMethod and callers return their defaults.
 */
#include "AndroidHost.h"

#include <vector>

#include "JniText.h"
#include "engine/base/Log.h"

namespace androidhost {

namespace {

// Detaches, at the thread's end, a thread that the bridge attached to the JVM.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm != nullptr)
            vm->DetachCurrentThread();
    }
};
// Its vm stays null on threads the JVM already knew, so the destructor leaves those attached; only
// environmentOf() sets it.
thread_local AttachedThread attachedHere;

JNIEnv* environmentOf(JavaVM* vm) {
    if (vm == nullptr)
        return nullptr;
    JNIEnv* env = nullptr;
    jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK)
        return env;
    // A native worker's first call gets JNI_EDETACHED and attaches here; its next call gets JNI_OK
    // above and reuses the same environment. Any other state, such as an unsupported version,
    // gives null.
    if (state == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        attachedHere.vm = vm;
        return env;
    }
    return nullptr;
}

}  // namespace

struct AndroidHost::StaticMethod {
    // Valid only on the thread that called find(), so a StaticMethod must be used and destroyed
    // there.
    JNIEnv* env = nullptr;
    jclass type = nullptr;  // a local reference when `ownsType`
    jmethodID method = nullptr;
    bool ownsType = false;

    explicit operator bool() const { return method != nullptr; }
    StaticMethod() = default;
    StaticMethod(StaticMethod&& other) noexcept
        : env(other.env), type(other.type), method(other.method), ownsType(other.ownsType) {
        // The moved-from object gives up the class reference, so it is deleted once.
        other.ownsType = false;
    }
    ~StaticMethod() {
        if (ownsType && type != nullptr)
            env->DeleteLocalRef(type);
    }
};

// The instance is never deleted, so no destructor runs for it at process exit.
AndroidHost& AndroidHost::shared() {
    static AndroidHost* instance = new AndroidHost();
    return *instance;
}

void AndroidHost::attach(JavaVM* vm) {
    std::lock_guard<std::mutex> lock(mutex_);
    vm_ = vm;
    JNIEnv* env = environmentOf(vm);
    // A repeated attach updates the JVM but keeps the class reference already held.
    if (env == nullptr || activity_ != nullptr)
        return;
    jclass found = env->FindClass(ACTIVITY_CLASS);
    if (found == nullptr) {
        env->ExceptionClear();
        return;
    }
    // FindClass gives a local reference, which is valid only on this thread and for a limited
    // time; the global one can be used by later calls from any thread.
    activity_ = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
}

void AndroidHost::initialize() {
    plugin::HostServices::install(this);
}

void AndroidHost::shutdown() {
    // Another implementation installed in the meantime stays in place.
    if (plugin::HostServices::installed() == this)
        plugin::HostServices::install(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (activity_ != nullptr) {
        if (JNIEnv* env = environmentOf(vm_))
            env->DeleteGlobalRef(activity_);
        activity_ = nullptr;
    }
}

AndroidHost::StaticMethod AndroidHost::find(const char* name, const char* signature) {
    StaticMethod found;
    JavaVM* vm;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        vm = vm_;
        found.type = activity_;
    }
    found.env = environmentOf(vm);
    if (found.env == nullptr) {
        engine::log("android host: no JVM for %s", name);
        return found;
    }
    JNIEnv* env = found.env;
    if (found.type == nullptr) {
        // Without the cached class it is looked up on each call. On a natively attached thread
        // FindClass uses the system class loader, which usually can't see application classes, so
        // the reference from attach() matters there.
        found.type = env->FindClass(ACTIVITY_CLASS);
        // Only this local reference is the StaticMethod's to delete; the shared global one stays
        // with the host.
        found.ownsType = found.type != nullptr;
        if (found.type == nullptr) {
            env->ExceptionClear();
            engine::log("android host: class %s not found for %s", ACTIVITY_CLASS, name);
            return found;
        }
    }
    found.method = env->GetStaticMethodID(found.type, name, signature);
    if (found.method == nullptr) {
        env->ExceptionClear();
        engine::log("android host: %s.%s%s not found", ACTIVITY_CLASS, name, signature);
    }
    return found;
}

bool AndroidHost::succeeded(JNIEnv* env, const char* name) {
    if (!env->ExceptionCheck())
        return true;
    env->ExceptionDescribe();
    env->ExceptionClear();
    engine::log("android host: %s threw", name);
    return false;
}

// The signature must declare as many parameters as there are texts, since JNI reads the argument
// array by it. True means the method was found and invoked; a throw only reaches the log.
bool AndroidHost::callWithTexts(const char* name, const char* signature, std::initializer_list<std::string> texts) {
    StaticMethod call = find(name, signature);
    if (!call)
        return false;
    JNIEnv* env = call.env;
    std::vector<jvalue> arguments;
    for (const std::string& text : texts) {
        jvalue value;
        value.l = newJavaString(env, text);
        arguments.push_back(value);
    }
    env->CallStaticVoidMethodA(call.type, call.method, arguments.data());
    // DeleteLocalRef is allowed while an exception is pending, so the texts are released before
    // the check.
    for (jvalue& value : arguments)
        env->DeleteLocalRef(value.l);
    succeeded(env, name);
    return true;
}

bool AndroidHost::callWithoutArguments(const char* name) {
    return callWithTexts(name, "()V", {});
}

std::string AndroidHost::callForText(const char* name, const char* signature) {
    StaticMethod call = find(name, signature);
    if (!call)
        return {};
    JNIEnv* env = call.env;
    auto result = static_cast<jstring>(env->CallStaticObjectMethod(call.type, call.method));
    // After a throw the returned reference must not be used, so the check comes before the
    // conversion.
    if (!succeeded(env, name))
        return {};
    std::string text = toUtf8(env, result);
    if (result != nullptr)
        env->DeleteLocalRef(result);
    return text;
}

std::string AndroidHost::getUniqueId() {
    return callForText(GET_UUID, GET_UUID_SIGNATURE);
}

std::string AndroidHost::getVersion() {
    return callForText(GET_VERSION, GET_VERSION_SIGNATURE);
}

void AndroidHost::vibrate(int milliseconds) {
    StaticMethod call = find(VIBRATE, VIBRATE_SIGNATURE);
    if (!call)
        return;
    call.env->CallStaticVoidMethod(call.type, call.method, static_cast<jint>(milliseconds));
    succeeded(call.env, VIBRATE);
}

bool AndroidHost::mail(const std::string& subject, const std::string& to) {
    return callWithTexts(MAIL, MAIL_SIGNATURE, {subject, to});
}

bool AndroidHost::isConnected() {
    StaticMethod call = find(IS_CONNECTED, IS_CONNECTED_SIGNATURE);
    if (!call)
        return true;
    const jboolean connected = call.env->CallStaticBooleanMethod(call.type, call.method);
    return succeeded(call.env, IS_CONNECTED) ? connected == JNI_TRUE : true;
}

void AndroidHost::initializeAds(const std::string& first, const std::string& second, const std::string& third) {
    callWithTexts(AD_INITIALIZE, AD_INITIALIZE_SIGNATURE, {first, second, third});
}

bool AndroidHost::showInterstitial() {
    return callWithoutArguments(SHOW_INTERSTITIAL);
}

bool AndroidHost::showFullscreen() {
    return callWithoutArguments(SHOW_FULLSCREEN);
}

void AndroidHost::showBanner(bool visible) {
    StaticMethod call = find(SHOW_BANNER, SHOW_BANNER_SIGNATURE);
    if (!call)
        return;
    call.env->CallStaticVoidMethod(call.type, call.method, static_cast<jboolean>(visible ? JNI_TRUE : JNI_FALSE));
    succeeded(call.env, SHOW_BANNER);
}

void AndroidHost::initializeAnalytics(int dispatchPeriodSeconds) {
    StaticMethod call = find(ANALYTICS_INITIALIZE, "(I)V");
    if (!call)
        return;
    call.env->CallStaticVoidMethod(call.type, call.method, static_cast<jint>(dispatchPeriodSeconds));
    succeeded(call.env, ANALYTICS_INITIALIZE);
}

void AndroidHost::startAnalyticsSession() {
    callWithoutArguments(ANALYTICS_START_SESSION);
}

void AndroidHost::stopAnalyticsSession() {
    callWithoutArguments(ANALYTICS_STOP_SESSION);
}

void AndroidHost::logAnalyticsScreen(const std::string& name) {
    callWithTexts(ANALYTICS_SCREEN, "(Ljava/lang/String;)V", {name});
}

void AndroidHost::logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                                    int value) {
    StaticMethod call = find(ANALYTICS_EVENT, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
    if (!call)
        return;
    JNIEnv* env = call.env;
    // The trailing int keeps this call out of callWithTexts(), which builds only object arguments.
    jstring texts[3] = {newJavaString(env, category), newJavaString(env, action), newJavaString(env, label)};
    env->CallStaticVoidMethod(call.type, call.method, texts[0], texts[1], texts[2], static_cast<jint>(value));
    for (jstring text : texts)
        env->DeleteLocalRef(text);
    succeeded(env, ANALYTICS_EVENT);
}

void AndroidHost::dispatchAnalytics() {
    callWithoutArguments(ANALYTICS_DISPATCH);
}

}  // namespace androidhost
