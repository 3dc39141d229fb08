/*
 * Stands in for a real web view by logging each address and either answering immediately or
 * queuing the completion for completeNext, oldest first.
 */
#include "engine/ui/RecordingWebViewImpl.h"

namespace engine::ui {

void RecordingWebViewImpl::load(const std::string& url, Completion done) {
    loaded_.push_back(url);
    switch (mode_) {
        case Mode::SUCCEED_AT_ONCE:
            if (done) done(true);
            break;
        case Mode::FAIL_AT_ONCE:
            if (done) done(false);
            break;
        case Mode::WAIT:
            pending_.push_back(std::move(done));
            break;
    }
}

bool RecordingWebViewImpl::completeNext(bool loaded) {
    if (pending_.empty()) return false;
    // Taken off the queue before it runs, so the callback may itself start another load.
    Completion done = std::move(pending_.front());
    pending_.pop_front();
    if (done) done(loaded);
    return true;
}

}  // namespace engine::ui
