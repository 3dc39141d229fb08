// The functions the host activity and its push service call: the JVM's load hook and the three
// callbacks. Each callback only converts its arguments on the caller's thread and hands the
// rest to the core, which moves it to the main thread.
#include <jni.h>

#include "AndroidHost.h"
#include "JniText.h"
#include "plugins/HostCallbacks.h"

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    androidhost::AndroidHost::shared().attach(vm);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_qaf_quorvanta_AppActivity_notifyNetworkState(JNIEnv*, jobject, jint state) {
    plugin::HostCallbacks::onNetworkState(state);
}

JNIEXPORT void JNICALL Java_com_qaf_quorvanta_AppActivity_onAdEvent(JNIEnv*, jobject, jint event) {
    plugin::HostCallbacks::onAdEvent(event);
}

JNIEXPORT void JNICALL Java_com_qaf_quorvanta_GCMIntentService_onReceiveRegistrationToken(JNIEnv* env, jobject,
                                                                                          jstring token) {
    plugin::HostCallbacks::onRegistrationToken(androidhost::toUtf8(env, token));
}

}  // extern "C"
