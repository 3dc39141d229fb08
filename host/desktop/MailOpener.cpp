/*
 * Starts one outside program per call and keeps its process id in running_ until reap() has
 * collected its exit status. Both openers go through launch(), which reaps first, so ended
 * children do not pile up as zombies.
 */
#include "MailOpener.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/base/Log.h"

extern char** environ;

namespace desktophost {

DetachedLauncher::DetachedLauncher(std::string program) : program_(std::move(program)) {}

DetachedLauncher::~DetachedLauncher() {
    // Does not wait: an opener still running outlives this object.
    reap(false);
}

bool DetachedLauncher::launch(const std::vector<std::string>& arguments, const char* what) {
    reap(false);
    std::vector<std::string> args = {program_};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // args must be complete before this loop, because argv points into its strings and a later
    // insertion could move them.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        engine::log("desktop host: cannot start the %s %s: %s", what, program_.c_str(), std::strerror(error));
        return false;
    }
    running_.push_back(pid);
    return true;
}

void DetachedLauncher::reap(bool wait) {
    std::vector<pid_t> still;
    for (pid_t pid : running_) {
        int status = 0;
        pid_t done;
        do {
            done = waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        // Zero means still running and comes only with WNOHANG. A collected child, or one
        // waitpid() reports an error for, is dropped from the list.
        if (done == 0)
            still.push_back(pid);
    }
    running_ = std::move(still);
}

bool MailOpener::open(const std::string& subject, const std::string& to) {
    return launch({"--subject", subject, to}, "mail opener");
}

bool AddressOpener::open(const std::string& url) {
    return launch({url}, "address opener");
}

}  // namespace desktophost
