// The engine's log: printf-style, one whole line per call, safe from any thread.
//
// The log is muted when it writes neither to standard error nor to a sink. A muted line costs a
// single relaxed load: nothing is formatted. A live line is formatted once and written with one
// call per output.
#pragma once

#include <atomic>
#include <cstdarg>
#include <functional>
#include <string>

namespace engine {

namespace detail {
// True while standard error or a sink takes lines; kept by setLogSink and setLogToStderr.
extern std::atomic<bool> logLive;
}  // namespace detail

// Whether a line written now would go anywhere. Callers that must build an argument before
// logging it (a copy, a conversion) ask first.
inline bool isLogMuted() {
    return !detail::logLive.load(std::memory_order_relaxed);
}

// Writes one line (a trailing newline is added when missing) to standard error and to the
// log sink, if one is set.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

// Tests capture log lines through a sink; pass an empty function to remove it.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);
// When false, lines go only to the sink (quiet tests and tools). Default true.
void setLogToStderr(bool enabled);

}  // namespace engine
