// The real quorvanta-server binary in a child process on free loopback ports, with a scratch
// data folder, its log in a file, and optionally a descriptor limit or CPU set of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "server/QuestionFiles.h"

namespace servertest {

struct ProcessLimits {
    long descriptorsSoft = 0;  // 0: inherit
    long descriptorsHard = 0;
    int cpus = 0;  // run on CPUs 0..cpus-1; 0: inherit
};

class ServerProcess {
public:
    // Starts the server with `settings` (flag, value, ...) added to the ports and folders.
    explicit ServerProcess(const std::string& name, std::vector<std::string> settings = {}, ProcessLimits limits = {}) {
        // The test's own clients read with the client's reader, which logs every frame.
        engine::setLogToStderr(false);
        const std::string tag = name + "-" + std::to_string(::getpid());
        content = makeContentDir("qv-proc-content-" + name, 5).string();
        match = makeContentDir("qv-proc-match-" + name, 5).string();
        data = (std::filesystem::temp_directory_path() / ("qv-proc-data-" + tag)).string();
        logPath = (std::filesystem::temp_directory_path() / ("qv-proc-log-" + tag)).string();
        std::filesystem::remove_all(data);
        std::vector<std::string> args = {QV_SERVER_BINARY, "--game-port", "0", "--http-port", "0",
                                         "--data-dir", data, "--content-dir", content, "--match-dir", match};
        args.insert(args.end(), settings.begin(), settings.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // With its descriptors used up, the undefined-behaviour checker cannot probe memory (it
        // needs a pipe for that) and takes sound objects for broken ones: there it only reports.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
        if (limits.descriptorsHard > 0)
            for (std::string& variable : environment)
                if (variable.rfind("UBSAN_OPTIONS=", 0) == 0) variable += ":halt_on_error=0";
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) return;
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid = fork();
        if (pid == 0) {
            // Only system calls between fork and exec: this process has other threads.
            dup2(out[1], 1);
            dup2(log, 2);
            if (limits.descriptorsHard > 0) {
                rlimit r{static_cast<rlim_t>(limits.descriptorsSoft), static_cast<rlim_t>(limits.descriptorsHard)};
                setrlimit(RLIMIT_NOFILE, &r);
            }
            if (limits.cpus > 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int cpu = 0; cpu < limits.cpus; ++cpu) CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(out[1]);
        ::close(log);
        const std::string line = readLine(out[0], 10000);
        ::close(out[0]);
        std::smatch ports;
        if (std::regex_search(line, ports, std::regex("^listening game=(\\d+) http=(\\d+)\n$"))) {
            gamePort = std::stoi(ports[1]);
            httpPort = std::stoi(ports[2]);
        }
    }

    ~ServerProcess() {
        if (pid > 0 && exitCode < 0) {
            ::kill(pid, SIGTERM);
            if (waitExit(10000) == -1) {
                ::kill(pid, SIGKILL);
                waitExit(1000);
            }
        }
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(content);
        std::filesystem::remove_all(match);
        std::filesystem::remove(logPath);
        engine::setLogToStderr(true);
    }

    bool started() const { return gamePort > 0; }

    // Sends SIGTERM and returns the exit status (-1 when it did not end within the time).
    int terminate(int timeoutMs = 10000) {
        ::kill(pid, SIGTERM);
        return waitExit(timeoutMs);
    }

    // The server's log so far.
    std::string log() const {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t logCount(const std::string& fragment) const {
        const std::string text = log();
        size_t count = 0;
        for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
        return count;
    }

    // Seconds of CPU the process has used.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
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
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            std::ifstream in(task.path() / "comm");
            std::string name;
            std::getline(in, name);
            names.push_back(name);
        }
        return names;
    }

    pid_t pid = -1;
    int gamePort = 0;
    int httpPort = 0;
    int exitCode = -1;
    std::string content, match, data, logPath;

private:
    // Reads one line from fd, waiting at most `timeoutMs` in all.
    static std::string readLine(int fd, int timeoutMs) {
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || read(fd, &c, 1) != 1) break;
            line += c;
        }
        return line;
    }

    int waitExit(int timeoutMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exitCode;
            }
            usleep(10000);
        }
        return -1;
    }
};

}  // namespace servertest
