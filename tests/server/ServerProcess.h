// The real quorvanta-server binary as a child process on free loopback ports: started with the
// given settings (and optionally a descriptor limit or CPU set of its own), its "listening" line
// read for the ports, its log kept in a file, and stopped by a signal of the test's choice
// (SIGKILL for a crash, SIGTERM for a clean stop).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace servertest {

struct ProcessLimits {
    long descriptorsSoft = 0;  // 0: inherit
    long descriptorsHard = 0;
    int cpus = 0;  // run on CPUs 0..cpus-1; 0: inherit
};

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

    // Limits of the process to come (before start()).
    void setLimits(ProcessLimits limits) { limits_ = limits; }

    // Starts the binary and waits for its ports; false (and the reason in `error`) otherwise.
    bool start() {
        std::vector<std::string> args = {binary_};
        args.insert(args.end(), portArgs_.begin(), portArgs_.end());
        args.insert(args.end(), settings_.begin(), settings_.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // With its descriptors used up, the undefined-behaviour checker cannot probe memory (it
        // needs a pipe for that) and takes sound objects for broken ones: there it only reports.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
        if (limits_.descriptorsHard > 0)
            for (std::string& variable : environment)
                if (variable.rfind("UBSAN_OPTIONS=", 0) == 0) variable += ":halt_on_error=0";
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return fail("pipe failed");
        const int logFd = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            // Only system calls between fork and exec: the test process has other threads.
            dup2(out[1], 1);
            if (logFd >= 0) dup2(logFd, 2);
            if (limits_.descriptorsHard > 0) {
                rlimit r{static_cast<rlim_t>(limits_.descriptorsSoft), static_cast<rlim_t>(limits_.descriptorsHard)};
                setrlimit(RLIMIT_NOFILE, &r);
            }
            if (limits_.cpus > 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int cpu = 0; cpu < limits_.cpus; ++cpu) CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(out[1]);
        if (logFd >= 0) ::close(logFd);
        if (pid_ < 0) {
            ::close(out[0]);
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
    size_t logCount(const std::string& fragment) const {
        const std::string text = log();
        size_t count = 0;
        for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
        return count;
    }
    const std::string& error() const { return error_; }

    // Seconds of CPU the process has used.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(in, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string value;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> value; ++i)
            if (i == 14 || i == 15) ticks += std::stod(value);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // The names of the process's threads.
    std::vector<std::string> threadNames() const {
        std::vector<std::string> names;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
            std::ifstream in(task.path() / "comm");
            std::string name;
            std::getline(in, name);
            names.push_back(name);
        }
        return names;
    }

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
    ProcessLimits limits_;
    std::vector<std::string> settings_;
    std::string logFile_;
    pid_t pid_ = 0;
    int gamePort_ = 0;
    int httpPort_ = 0;
    int exitCode_ = -1;
    std::string error_;
};

}  // namespace servertest
