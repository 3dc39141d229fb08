/*
 * Serves the run loop from a locked queue of events, with a frame counter and a clock in place of
 * a real display. The signal handler only raises an atomic flag; the next pollEvents turns it into
 * a quit event placed ahead of the queued ones. A reached frame limit also ends in a quit event,
 * but through postEvent and the queue.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/scene/Director.h"

namespace engine {
namespace {

std::atomic<bool> terminationRequested{false};  // lock-free, so a signal handler may set it
struct sigaction previousInterrupt, previousTerminate;

void onTerminationSignal(int) {
    terminationRequested.store(true);
}

}  // namespace

HeadlessBackend::HeadlessBackend(Clock clock) : clock_(clock) {}

HeadlessBackend::~HeadlessBackend() {
    if (handlesSignals_) {
        sigaction(SIGINT, &previousInterrupt, nullptr);
        sigaction(SIGTERM, &previousTerminate, nullptr);
    }
}

void HeadlessBackend::quitOnTerminationSignals() {
    // A second installation would save our own handler as the previous one, and the destructor
    // would then restore that.
    if (handlesSignals_) {
        return;
    }
    handlesSignals_ = true;
    terminationRequested.store(false);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

bool HeadlessBackend::createWindow(const std::string& title, int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    title_ = title;
    hasWindow_ = true;
    Director::shared().setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
    return true;
}

void HeadlessBackend::pollEvents(std::vector<BackendEvent>& out) {
    // The exchange reads and clears the flag in one step, so several signals between two polls
    // give a single quit event.
    if (handlesSignals_ && terminationRequested.exchange(false)) {
        out.push_back(BackendEvent{});  // QUIT
    }
    std::lock_guard<std::mutex> lock(mutex_);
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

void HeadlessBackend::postEvent(const BackendEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(event);
}

void HeadlessBackend::presentFrame() {
    ++presentedFrames_;
    // With a limit of 3, the third frame queues the quit, and the loop sees it at its next poll.
    if (frameLimit_ != 0 && presentedFrames_ >= frameLimit_) {
        postEvent(BackendEvent{});  // QUIT
    }
}

double HeadlessBackend::now() {
    if (clock_ == Clock::MANUAL) {
        return manualTime_;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void HeadlessBackend::sleep(double seconds) {
    if (seconds <= 0.0) {
        return;
    }
    if (clock_ == Clock::MANUAL) {
        // A sleep of 0.5 at time 1.0 returns at once, and now() then gives 1.5.
        manualTime_ += seconds;
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace engine
