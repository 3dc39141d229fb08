// Texts across the native interface. Java strings are UTF-16; the JNI "UTF" calls use Java's
// modified UTF-8, which differs from UTF-8 for characters outside the basic plane and for NUL,
// so the bridge converts through UTF-16 itself. Malformed input becomes U+FFFD.
#pragma once

#include <jni.h>

#include <string>

namespace androidhost {

std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

// A new local reference (null when the JVM is out of memory); the caller deletes it.
jstring newJavaString(JNIEnv* env, const std::string& utf8);
// "" for null.
std::string toUtf8(JNIEnv* env, jstring text);

}  // namespace androidhost
