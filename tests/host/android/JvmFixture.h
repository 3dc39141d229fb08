// A JVM in the test process, started once with the class path the test program was built for
// (QV_JVM_CLASSPATH), and the bridge bound to it as the JVM binds a loaded library: the native
// methods of the Java classes are found by their exported names (dlsym) and the load hook runs.
#pragma once

#include <dlfcn.h>
#include <jni.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AndroidHost.h"
#include "JniText.h"
#include "engine/support/EngineTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "plugins/HostServices.h"

namespace jnitest {

inline JavaVM* startJvm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + QV_JVM_CLASSPATH;
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  {const_cast<char*>("-Xcheck:jni"), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK)
            return static_cast<JavaVM*>(nullptr);
        return created;
    }();
    return vm;
}

inline JNIEnv* env() {
    JNIEnv* e = nullptr;
    startJvm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_8);
    return e;
}

// Binds the class's native methods to the process's exported functions of the JNI names.
inline bool bindNatives(const char* className, const std::vector<std::pair<std::string, std::string>>& methods) {
    JNIEnv* e = env();
    jclass type = e->FindClass(className);
    if (type == nullptr) {
        e->ExceptionClear();
        return false;
    }
    std::string mangled = std::string("Java_") + className;
    for (char& c : mangled)
        if (c == '/')
            c = '_';
    bool bound = true;
    for (const auto& [name, signature] : methods) {
        void* function = dlsym(RTLD_DEFAULT, (mangled + "_" + name).c_str());
        JNINativeMethod method{const_cast<char*>(name.c_str()), const_cast<char*>(signature.c_str()), function};
        if (function == nullptr || e->RegisterNatives(type, &method, 1) != JNI_OK) {
            e->ExceptionClear();
            bound = false;
        }
    }
    e->DeleteLocalRef(type);
    return bound;
}

inline void runLoadHook() {
    using LoadHook = jint (*)(JavaVM*, void*);
    auto hook = reinterpret_cast<LoadHook>(dlsym(RTLD_DEFAULT, "JNI_OnLoad"));
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook(startJvm(), nullptr), JNI_VERSION_1_6);
}

// A fresh director, writable folder and log capture around each test, with the bridge
// attached and installed as the host services.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(startJvm(), nullptr);
        engine::Director::shared().reset();
        engine::FileUtils::shared().setWritablePath(folder.path());
        engine::UserDefault::shared().reload();
        runLoadHook();
        androidhost::AndroidHost::shared().initialize();
    }
    void TearDown() override {
        androidhost::AndroidHost::shared().shutdown();
        engine::Director::shared().reset();
    }
    bool logged(const std::string& part) const { return log.contains(part); }

    enginetest::LogCapture log;
    enginetest::TempDir folder;
};

// The Java text of a static String method of the test's AppActivity.
inline std::string callStaticText(const char* method) {
    JNIEnv* e = env();
    jclass type = e->FindClass("com/qaf/quorvanta/AppActivity");
    jmethodID id = e->GetStaticMethodID(type, method, "()Ljava/lang/String;");
    auto text = static_cast<jstring>(e->CallStaticObjectMethod(type, id));
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
    }
    std::string out = androidhost::toUtf8(e, text);
    e->DeleteLocalRef(text);
    e->DeleteLocalRef(type);
    return out;
}

}  // namespace jnitest
