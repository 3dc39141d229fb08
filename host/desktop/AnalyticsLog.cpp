/*
 * Turns each analytics hit into a finished JSON line in memory and later appends the whole queue
 * to a file in one write. The hit methods go through queue(), which stamps the time of queuing
 * rather than of writing, and dispatch() empties the queue only after the file has closed without
 * error. Hits may be queued before open(): with an empty path dispatch() fails and keeps them.
 */
#include "AnalyticsLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"

namespace desktophost {

namespace {

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// A JSON string literal, quotes included.
std::string quoted(const std::string& text) {
    // The writer escapes quotes, backslashes and control characters; the explicit length carries
    // embedded zero bytes through.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

void AnalyticsLog::open(const std::string& path) {
    path_ = path;
}

void AnalyticsLog::queue(const char* hit, const std::string& fields) {
    // Dropping before adding keeps the limit: with 1000 waiting, the front goes and the new line
    // makes 1000 again.
    if (queue_.size() >= MAX_QUEUED) {
        engine::log("desktop host: analytics queue full, the oldest hit is dropped");
        queue_.pop_front();
    }
    // The fields are pasted in as they are, so callers quote their strings first; a screen hit
    // ends as {"time":"...","hit":"screen","name":"shop"}.
    std::string line = "{\"time\":" + quoted(utcNow()) + ",\"hit\":" + quoted(hit);
    if (!fields.empty())
        line += "," + fields;
    queue_.push_back(line + "}\n");
}

void AnalyticsLog::sessionStarted() {
    queue("session_start", "");
}

void AnalyticsLog::sessionStopped() {
    queue("session_stop", "");
}

void AnalyticsLog::screen(const std::string& name) {
    queue("screen", "\"name\":" + quoted(name));
}

void AnalyticsLog::event(const std::string& category, const std::string& action, const std::string& label, int value) {
    queue("event", "\"category\":" + quoted(category) + ",\"action\":" + quoted(action) +
                       ",\"label\":" + quoted(label) + ",\"value\":" + std::to_string(value));
}

bool AnalyticsLog::dispatch() {
    if (queue_.empty())
        return true;
    std::string lines;
    for (const std::string& line : queue_)
        lines += line;
    std::FILE* file = path_.empty() ? nullptr : std::fopen(path_.c_str(), "ab");
    bool written = file != nullptr && std::fwrite(lines.data(), 1, lines.size(), file) == lines.size();
    // Buffered bytes may reach the file only at fclose, so its result counts as part of the write.
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written) {
        engine::log("desktop host: cannot append analytics hits to %s; %zu kept for the next dispatch", path_.c_str(),
                    queue_.size());
        return false;
    }
    queue_.clear();
    return true;
}

}  // namespace desktophost
