#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink& sink() {
    static LogSink instance;
    return instance;
}
bool toStderr = true;

}  // namespace

void logv(const char* format, va_list args) {
    // Nearly every line fits on the stack; only a longer one is formatted a second time, into
    // a heap string of the size the first attempt reported.
    char stackBuffer[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    std::string longLine;
    const char* text = stackBuffer;
    if (static_cast<size_t>(length) >= sizeof stackBuffer) {
        longLine.resize(static_cast<size_t>(length));
        std::vsnprintf(longLine.data(), longLine.size() + 1, format, args);
        text = longLine.data();
    }
    size_t size = static_cast<size_t>(length);
    while (size > 0 && text[size - 1] == '\n') {
        --size;
    }

    // One lock around both outputs keeps lines whole and in the same order everywhere.
    std::lock_guard<std::mutex> lock(logMutex());
    if (toStderr) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(size), text);
    }
    if (sink()) {
        if (text == longLine.data()) {
            longLine.resize(size);
            sink()(longLine);
        } else {
            sink()(std::string(text, size));
        }
    }
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

void setLogSink(LogSink newSink) {
    std::lock_guard<std::mutex> lock(logMutex());
    sink() = std::move(newSink);
}

void setLogToStderr(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex());
    toStderr = enabled;
}

}  // namespace engine
