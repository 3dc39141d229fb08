// Real processes for the tests: runs a program with arguments (no shell), collects its
// standard output and error, waits with a bound; and the game server binary on free loopback
// ports with a scratch data folder, stopped with SIGTERM.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace integration {

struct ProcessResult {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed at the bound
    std::string out;
    std::string err;
};

// The current environment with `overrides` applied.
inline std::vector<std::string> environmentWith(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!overrides.contains(text.substr(0, text.find('=')))) variables.push_back(text);
    }
    for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
    return variables;
}

class ChildProcess {
public:
    // errFile: standard error goes to this file instead of a pipe (a long-running child whose
    // log nobody reads must not block on a full pipe).
    ChildProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {},
                 const std::string& errFile = "") {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (errFile.empty()) {
            posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> args = arguments;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = environmentWith(environment);
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (outFd_ >= 0) ::close(outFd_);
        if (errFd_ >= 0) ::close(errFd_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what is available for up to `waitMs`; the collected output stays in out()/err().
    void pump(int waitMs) {
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (poll(fds, 2, waitMs) <= 0) return;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    // Waits until standard output holds a line matching `pattern`; the match or "".
    std::smatch waitForLine(const std::regex& pattern, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        std::smatch match;
        while (std::chrono::steady_clock::now() < end) {
            if (std::regex_search(out_, match, pattern)) return match;
            if (exitedNow()) break;
            pump(20);
        }
        std::regex_search(out_, match, pattern);
        return match;
    }
    // Waits for the exit, collecting the output; kills the process at the bound.
    ProcessResult wait(std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!exitedNow() && std::chrono::steady_clock::now() < end) pump(20);
        if (!exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            status_ = -1;
        }
        for (int i = 0; i < 50; ++i) pump(0);
        return {status_, out_, err_};
    }
    void terminate() {
        if (pid_ > 0 && !exited_) kill(pid_, SIGTERM);
    }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    bool exitedNow() {
        if (exited_) return true;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exited_;
    }

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string out_;
    std::string err_;
};

inline ProcessResult runProcess(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment = {},
                                std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    ChildProcess child(arguments, environment);
    if (!child.started()) return {};
    return child.wait(bound);
}

// The real quorvanta-server on free loopback ports, with its own scratch data folder.
class ServerProcess {
public:
    ServerProcess(const std::string& binary, const std::string& contentDir, std::vector<std::string> extra = {}) {
        static int counter = 0;
        dataDir_ = (std::filesystem::temp_directory_path() /
                    ("qv-server-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                       .string();
        std::filesystem::remove_all(dataDir_);
        std::vector<std::string> args = {binary, "--listen", "127.0.0.1", "--game-port", "0", "--http-port", "0",
                                         "--data-dir", dataDir_, "--content-dir", contentDir};
        args.insert(args.end(), extra.begin(), extra.end());
        std::filesystem::create_directories(dataDir_);
        logFile_ = dataDir_ + "/server.log";
        child_ = std::make_unique<ChildProcess>(args, std::map<std::string, std::string>{}, logFile_);
        const std::smatch ports =
            child_->waitForLine(std::regex("listening game=(\\d+) http=(\\d+)\n"), std::chrono::seconds(20));
        if (ports.size() == 3) {
            gamePort_ = std::stoi(ports[1]);
            httpPort_ = std::stoi(ports[2]);
        }
    }
    ~ServerProcess() {
        stop();
        std::filesystem::remove_all(dataDir_);
    }
    // SIGTERM and the exit status (-1 when it had to be killed).
    int stop() {
        if (!child_) return stopStatus_;
        child_->terminate();
        stopStatus_ = child_->wait(std::chrono::seconds(10)).status;
        child_.reset();
        return stopStatus_;
    }
    // Kills the process at once, as a crash or a pulled cable would.
    void kill9() {
        if (child_) ::kill(child_->pid(), SIGKILL);
        if (child_) child_->wait(std::chrono::seconds(5));
        child_.reset();
    }
    bool running() const { return gamePort_ > 0 && child_ != nullptr; }
    int gamePort() const { return gamePort_; }
    int httpPort() const { return httpPort_; }
    const std::string& dataDir() const { return dataDir_; }
    std::string log() const {
        std::FILE* f = std::fopen(logFile_.c_str(), "r");
        std::string text;
        if (f == nullptr) return text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
        return text;
    }

private:
    std::unique_ptr<ChildProcess> child_;
    std::string dataDir_;
    std::string logFile_;
    int gamePort_ = 0;
    int httpPort_ = 0;
    int stopStatus_ = -1;
};

// The real quorvanta-sandbox on a free loopback port, its data folder and log in `scratch`.
class SandboxProcess {
public:
    SandboxProcess(const std::string& binary, const std::string& scratch) {
        child_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{binary, "--port", "0", "--data-dir", scratch + "/sandbox"},
            std::map<std::string, std::string>{}, scratch + "/sandbox.log");
        const std::smatch port = child_->waitForLine(std::regex("listening http=(\\d+)\n"), std::chrono::seconds(20));
        if (port.size() == 2) port_ = std::stoi(port[1]);
    }
    ~SandboxProcess() { stop(); }
    void stop() {
        if (!child_) return;
        child_->terminate();
        child_->wait(std::chrono::seconds(10));
        child_.reset();
    }
    bool running() const { return port_ > 0 && child_ != nullptr; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::unique_ptr<ChildProcess> child_;
    int port_ = 0;
};

}  // namespace integration
