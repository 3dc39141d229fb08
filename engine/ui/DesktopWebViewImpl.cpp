/*
 * Runs an external opener program once for each address, on a worker thread, and brings the result
 * back to the main thread. load() starts the worker and records it with a finished flag; the
 * worker runs runOpener(), queues the completion with the Director's scheduler and then sets the
 * flag. A later load() joins the flagged workers, and the destructor joins the rest, so it waits
 * for openers still running.
 */
#include "engine/ui/DesktopWebViewImpl.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine::ui {

DesktopWebViewImpl::DesktopWebViewImpl(std::string opener)
    : opener_(std::move(opener)), alive_(std::make_shared<bool>(true)) {}

DesktopWebViewImpl::~DesktopWebViewImpl() {
    *alive_ = false;
    std::vector<Worker> workers;
    {
        // The list is taken out under the lock but joined after its release, so the mutex is not
        // held during a wait of unknown length.
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.thread.join();
}

bool DesktopWebViewImpl::runOpener(const std::string& opener, const std::string& url) {
    // posix_spawnp wants a null-terminated array of non-const char pointers, hence the casts and
    // the closing nullptr.
    std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        log("WebView: cannot start %s: %s", opener.c_str(), std::strerror(error));
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR, so it is tried again; another error means the
    // exit status cannot be had and counts as failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            log("WebView: lost track of %s: %s", opener.c_str(), std::strerror(errno));
            return false;
        }
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) log("WebView: %s could not open the address (status %d)", opener.c_str(), status);
    return ok;
}

// The caller must hold mutex_, since the list is changed here.
void DesktopWebViewImpl::reapFinishedLocked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void DesktopWebViewImpl::load(const std::string& url, Completion done) {
    std::lock_guard<std::mutex> lock(mutex_);
    reapFinishedLocked();
    std::shared_ptr<bool> alive = alive_;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([opener = opener_, url, done = std::move(done), alive, finished] {
        const bool ok = runOpener(opener, url);
        Director::shared().getScheduler()->performFunctionInMainThread([done, ok, alive] {
            if (*alive && done) done(ok);
        });
        // Set as the last step, so that the join in reapFinishedLocked() has almost nothing left
        // to wait for.
        finished->store(true);
    });
    workers_.push_back({std::move(thread), std::move(finished)});
}

}  // namespace engine::ui
