// Opens the desktop's mail composer through its mail opener (xdg-email by default), started
// with an argument vector so that no shell ever reads the subject or the address. The opener
// hands the message to the mail program and ends; finished openers are reaped at the next
// open and at shutdown.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace desktophost {

class MailOpener {
public:
    static constexpr char DEFAULT_PROGRAM[] = "xdg-email";

    explicit MailOpener(std::string program = DEFAULT_PROGRAM);
    ~MailOpener();

    // Runs `program --subject SUBJECT TO`. False (and a log line) when it cannot be started.
    bool open(const std::string& subject, const std::string& to);
    // Reaps the openers that have ended; with `wait` also waits for the others.
    void reap(bool wait);

    const std::string& program() const { return program_; }

private:
    std::string program_;
    std::vector<pid_t> running_;
};

}  // namespace desktophost
