// Desktop web view: hands the address to the system browser through xdg-open. The program is
// started directly with its arguments as a vector (never through a shell), so nothing in an
// address can run as a command. Each start is waited for on a worker thread owned (and joined)
// by this object; the result comes back on the main thread.
#pragma once

#include "engine/ui/WebViewImpl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::ui {

class DesktopWebViewImpl : public WebViewImpl {
public:
    // The opener is a setting so that tests can stand a recording script in for xdg-open.
    explicit DesktopWebViewImpl(std::string opener = "xdg-open");
    ~DesktopWebViewImpl() override;

    void load(const std::string& url, Completion done) override;

    // Starts the opener with the address and waits for it; true when it exited with status 0.
    static bool runOpener(const std::string& opener, const std::string& url);

private:
    std::string opener_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    // Joins the workers whose opener has returned, so a long session keeps no dead threads.
    void reapFinishedLocked();

    std::mutex mutex_;
    std::vector<Worker> workers_;
    // Cleared when this object goes away, so a late result is dropped instead of delivered.
    std::shared_ptr<bool> alive_;
};

}  // namespace engine::ui
