// The engine's log: printf-style, one whole line per call, safe from any thread.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace engine {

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
