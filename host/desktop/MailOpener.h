// The desktop's openers: programs handed one thing to open that hand it on and end, the mail
// composer (xdg-email by default) and the browser (xdg-open by default). Each is started with an
// argument vector, so that no shell ever reads a subject, an address or a page's address.
// Finished openers are reaped at the next start and at shutdown.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace desktophost {

class DetachedLauncher {
public:
    explicit DetachedLauncher(std::string program);
    ~DetachedLauncher();
    DetachedLauncher(const DetachedLauncher&) = delete;
    DetachedLauncher& operator=(const DetachedLauncher&) = delete;

    // Reaps the openers that have ended; with `wait` also waits for the others.
    void reap(bool wait);
    const std::string& program() const { return program_; }

protected:
    // Runs `program ARGUMENTS...`. False (and a log line naming `what`) when it cannot be started.
    bool launch(const std::vector<std::string>& arguments, const char* what);

private:
    std::string program_;
    std::vector<pid_t> running_;
};

class MailOpener : public DetachedLauncher {
public:
    static constexpr char DEFAULT_PROGRAM[] = "xdg-email";

    explicit MailOpener(std::string program = DEFAULT_PROGRAM) : DetachedLauncher(std::move(program)) {}
    // Runs `program --subject SUBJECT TO`.
    bool open(const std::string& subject, const std::string& to);
};

class AddressOpener : public DetachedLauncher {
public:
    static constexpr char DEFAULT_PROGRAM[] = "xdg-open";

    explicit AddressOpener(std::string program = DEFAULT_PROGRAM) : DetachedLauncher(std::move(program)) {}
    // Runs `program URL`.
    bool open(const std::string& url);
};

}  // namespace desktophost
