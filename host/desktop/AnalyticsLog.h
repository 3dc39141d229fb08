// The desktop's analytics: hits (session start and stop, screens, events) are queued and, at
// each dispatch, appended as JSON lines to a file of the writable directory, one object per
// hit with its UTC time. Hits that cannot be written stay queued for the next dispatch (up to
// MAX_QUEUED, the oldest dropped first with a log line). Main thread only.
#pragma once

#include <deque>
#include <string>

namespace desktophost {

class AnalyticsLog {
public:
    static constexpr char FILE_NAME[] = "analytics.jsonl";
    static constexpr size_t MAX_QUEUED = 1000;

    // Hits go to `path` (normally the writable directory + FILE_NAME).
    void open(const std::string& path);

    void sessionStarted();
    void sessionStopped();
    void screen(const std::string& name);
    void event(const std::string& category, const std::string& action, const std::string& label, int value);

    // Appends the queued hits; false (and a log line) when the file cannot be written.
    bool dispatch();

    size_t queued() const { return queue_.size(); }
    const std::string& path() const { return path_; }

private:
    // `fields` is the inside of a JSON object after the time and the kind.
    void queue(const char* hit, const std::string& fields);

    std::string path_;
    std::deque<std::string> queue_;
};

}  // namespace desktophost
