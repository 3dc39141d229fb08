// The real quorvanta-server binary as a child process on free loopback ports: started with the
// given settings, its "listening" line read for the ports, its log kept in a file, and stopped
// by a signal of the test's choice (SIGKILL for a crash, SIGTERM for a clean stop).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace servertest {

class ServerProcess {
public:
    ServerProcess(std::string binary, std::vector<std::string> settings, std::string logFile)
        : binary_(std::move(binary)), settings_(std::move(settings)), logFile_(std::move(logFile)) {}
    // The quorvanta-sandbox binary: one port ("--port 0", "listening http=PORT"), read as httpPort().
    static std::unique_ptr<ServerProcess> sandbox(std::string binary, std::vector<std::string> settings,
                                                  std::string logFile) {
        auto process = std::make_unique<ServerProcess>(std::move(binary), std::move(settings), std::move(logFile));
        process->portArgs_ = {"--port", "0"};
        process->sandbox_ = true;
        return process;
    }
    ~ServerProcess() { stop(SIGKILL); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the binary and waits for its ports; false (and the reason in `error`) otherwise.
    bool start() {
        int out[2];
        if (pipe(out) != 0) return fail("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<std::string> args = {binary_};
        args.insert(args.end(), portArgs_.begin(), portArgs_.end());
        args.insert(args.end(), settings_.begin(), settings_.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int spawned = posix_spawn(&pid_, binary_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            pid_ = 0;
            return fail("cannot start " + binary_);
        }
        std::string line = readLine(out[0], 10000);
        close(out[0]);
        std::smatch ports;
        if (sandbox_) {
            if (!std::regex_search(line, ports, std::regex("^listening http=(\\d+)\n$")))
                return fail("no listening line, got '" + line + "'; log: " + log());
            httpPort_ = std::stoi(ports[1]);
            return true;
        }
        if (!std::regex_search(line, ports, std::regex("^listening game=(\\d+) http=(\\d+)\n$")))
            return fail("no listening line, got '" + line + "'; log: " + log());
        gamePort_ = std::stoi(ports[1]);
        httpPort_ = std::stoi(ports[2]);
        return true;
    }

    // Sends `signal` and waits for the exit; the exit code, 128 + signal, or -1 when it hangs.
    int stop(int signal) {
        if (pid_ <= 0) return exitCode_;
        kill(pid_, signal);
        exitCode_ = waitExit(10000);
        if (exitCode_ == -1) {
            kill(pid_, SIGKILL);
            waitExit(2000);
        }
        pid_ = 0;
        return exitCode_;
    }

    int gamePort() const { return gamePort_; }
    pid_t pid() const { return pid_; }
    int httpPort() const { return httpPort_; }
    std::string log() const {
        std::ifstream in(logFile_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const std::string& error() const { return error_; }

private:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    static std::string readLine(int fd, int timeoutMs) {
        std::string line;
        char c = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (line.find('\n') == std::string::npos) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0 || read(fd, &c, 1) != 1) break;
            line += c;
        }
        return line;
    }
    int waitExit(int timeoutMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 5) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            usleep(5000);
        }
        return -1;
    }

    std::string binary_;
    std::vector<std::string> portArgs_ = {"--game-port", "0", "--http-port", "0"};
    bool sandbox_ = false;
    std::vector<std::string> settings_;
    std::string logFile_;
    pid_t pid_ = 0;
    int gamePort_ = 0;
    int httpPort_ = 0;
    int exitCode_ = -1;
    std::string error_;
};

}  // namespace servertest
