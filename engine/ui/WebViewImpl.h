// The platform side of a web view: shows one address and reports, on the main thread, whether
// it could. The desktop opens the system browser; tests use the recording implementation.
#pragma once

#include <functional>
#include <string>

namespace engine::ui {

class WebViewImpl {
public:
    using Completion = std::function<void(bool loaded)>;

    virtual ~WebViewImpl() = default;
    // Shows the address; `done` runs later on the main thread (or at once, on the main thread).
    virtual void load(const std::string& url, Completion done) = 0;
};

}  // namespace engine::ui
