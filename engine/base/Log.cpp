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
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    std::string line(static_cast<size_t>(length), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }

    // One lock around both outputs keeps lines whole and in the same order everywhere.
    std::lock_guard<std::mutex> lock(logMutex());
    if (toStderr) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (sink()) {
        sink()(line);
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
