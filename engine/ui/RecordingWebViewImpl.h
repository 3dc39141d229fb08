// A web view implementation for tests and headless runs: it records every address it is asked
// to show and completes each load when told to (or at once, with a preset result).
#pragma once

#include "engine/ui/WebViewImpl.h"

#include <deque>
#include <string>
#include <vector>

namespace engine::ui {

class RecordingWebViewImpl : public WebViewImpl {
public:
    enum class Mode { SUCCEED_AT_ONCE, FAIL_AT_ONCE, WAIT };

    explicit RecordingWebViewImpl(Mode mode = Mode::SUCCEED_AT_ONCE) : mode_(mode) {}

    void load(const std::string& url, Completion done) override;

    void setMode(Mode mode) { mode_ = mode; }
    const std::vector<std::string>& getLoadedUrls() const { return loaded_; }
    size_t getPendingCount() const { return pending_.size(); }
    // Completes the oldest waiting load; false when none waits.
    bool completeNext(bool loaded);

private:
    Mode mode_;
    std::vector<std::string> loaded_;
    std::deque<Completion> pending_;
};

}  // namespace engine::ui
