// One screenshot share of a screen: listens to the capture's done and error events, asks the
// screen hook to share the screen with a caption, and reports the outcome once. The listeners
// go after the dispatch that reported the outcome, not inside it.
#pragma once

#include <functional>
#include <string>

namespace engine {
class EventListenerCustom;
}

class ScreenshotShare {
public:
    // Runs work on the main thread after the current dispatch; the owner keeps itself alive
    // until the work has run or been dropped.
    using Post = std::function<void(std::function<void()> work)>;

    ScreenshotShare() = default;
    ScreenshotShare(const ScreenshotShare&) = delete;
    ScreenshotShare& operator=(const ScreenshotShare&) = delete;
    ~ScreenshotShare();

    // Shares the screen with `caption`; `ended` hears whether the share failed. A share still
    // running is dropped first.
    void start(const std::string& caption, std::function<void(bool failed)> ended, Post post);
    // Stops listening (the owner leaves the screen or goes away).
    void stop();

private:
    void __ended(bool failed);

    std::function<void(bool failed)> _ended;
    Post _post;
    engine::EventListenerCustom* _done = nullptr;
    engine::EventListenerCustom* _error = nullptr;
};
