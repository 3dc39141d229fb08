// A backend without a screen: events come from postEvent (any thread), frames are only
// counted, and the clock is either the real one or a hand-advanced one that sleep() moves
// forward, so that a whole run loop can be tested without waiting.
#pragma once

#include <mutex>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

class HeadlessBackend : public Backend {
public:
    enum class Clock { REAL, MANUAL };

    explicit HeadlessBackend(Clock clock = Clock::REAL);
    ~HeadlessBackend() override;

    bool createWindow(const std::string& title, int width, int height) override;
    bool hasWindow() const override { return hasWindow_; }
    void pollEvents(std::vector<BackendEvent>& out) override;
    void presentFrame() override;
    double now() override;
    void sleep(double seconds) override;

    // Queues an event for the next poll; callable from any thread.
    void postEvent(const BackendEvent& event);
    // Turns SIGINT and SIGTERM into a quit event, so that a headless process stopped from outside
    // still leaves its run loop through the normal shutdown. The old handlers come back with
    // the backend's destruction.
    void quitOnTerminationSignals();
    // Stops the run loop after this many presented frames (0: never).
    void setFrameLimit(unsigned long long frames) { frameLimit_ = frames; }
    unsigned long long getPresentedFrames() const { return presentedFrames_; }
    const std::string& getTitle() const { return title_; }

private:
    Clock clock_;
    double manualTime_ = 0.0;
    bool hasWindow_ = false;
    bool handlesSignals_ = false;
    std::string title_;
    unsigned long long presentedFrames_ = 0;
    unsigned long long frameLimit_ = 0;
    std::mutex mutex_;
    std::vector<BackendEvent> pending_;
};

}  // namespace engine
