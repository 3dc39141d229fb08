#include "engine/base/Log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace engine {

namespace detail {
std::atomic<bool> logLive{true};
}  // namespace detail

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

void updateLiveLocked() {
    detail::logLive.store(toStderr || static_cast<bool>(sink()), std::memory_order_relaxed);
}

// Standard error is unbuffered, so one write per line keeps lines whole between processes too.
void writeToStderr(const char* text, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        size -= static_cast<size_t>(written);
    }
}

}  // namespace

void logv(const char* format, va_list args) {
    if (isLogMuted()) {
        return;
    }
    // Nearly every line fits on the stack; only a longer one is formatted a second time, into
    // a heap string of the size the first attempt reported. One byte is kept for the newline.
    char stackBuffer[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer - 1, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    std::string longLine;
    char* text = stackBuffer;
    if (static_cast<size_t>(length) >= sizeof stackBuffer - 1) {
        longLine.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(longLine.data(), longLine.size(), format, args);
        text = longLine.data();
    }
    size_t size = static_cast<size_t>(length);
    while (size > 0 && text[size - 1] == '\n') {
        --size;
    }

    // One lock around both outputs keeps lines whole and in the same order everywhere.
    std::lock_guard<std::mutex> lock(logMutex());
    if (sink()) {
        sink()(std::string(text, size));
    }
    if (toStderr) {
        text[size] = '\n';
        writeToStderr(text, size + 1);
    }
}

void log(const char* format, ...) {
    if (isLogMuted()) {
        return;
    }
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

void setLogSink(LogSink newSink) {
    std::lock_guard<std::mutex> lock(logMutex());
    sink() = std::move(newSink);
    updateLiveLocked();
}

void setLogToStderr(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex());
    toStderr = enabled;
    updateLiveLocked();
}

}  // namespace engine
