// A throwaway PostgreSQL cluster for the tests, one per test process, started on first use and
// stopped at exit: initdb into a temporary folder, postgres on a free port with its unix socket
// in that folder and no TCP listener, fsync off. initdb and postgres refuse to run as root (the
// CI runs as root): then both run as the system's `nobody`, which owns the folder. Each test
// takes a fresh, empty database of its own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

class PostgresCluster {
public:
    // The process's cluster (started by the first call).
    static PostgresCluster& shared() {
        static PostgresCluster cluster;
        return cluster;
    }
    bool running() const { return server_ > 0; }
    // Why the cluster is not running, with the tools' output.
    const std::string& error() const { return error_; }

    // A new empty database; its connection string.
    std::string freshDatabase() {
        const std::string name = "t" + std::to_string(++databases_);
        PGconn* admin = PQconnectdb(url("postgres").c_str());
        if (PQstatus(admin) == CONNECTION_OK) PQclear(PQexec(admin, ("CREATE DATABASE " + name).c_str()));
        PQfinish(admin);
        return url(name);
    }
    std::string url(const std::string& database) const {
        return "postgresql://quorvanta@/" + database + "?host=" + root_.string() + "&port=" + std::to_string(port_);
    }

    ~PostgresCluster() {
        if (server_ > 0) {
            kill(server_, SIGINT);  // fast shutdown: ends the sessions, no checkpoint wait
            int status = 0;
            waitpid(server_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    PostgresCluster() {
        // Under /tmp, not $TMPDIR: nobody must reach the folder, and the socket's path must stay
        // within the 107 bytes a unix socket's name may have.
        root_ = std::filesystem::path(std::filesystem::exists("/tmp") ? "/tmp" : std::filesystem::temp_directory_path()) /
                ("qv-pg-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        const std::string bin = binaries();
        if (bin.empty()) {
            error_ = "no PostgreSQL server binaries under /usr/lib/postgresql (the postgresql package)";
            return;
        }
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody) {
                error_ = "running as root and there is no user nobody to run PostgreSQL as";
                return;
            }
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
            if (::chown(root_.c_str(), uid_, gid_) != 0) {
                error_ = "cannot hand " + root_.string() + " to nobody";
                return;
            }
        }
        ::chmod(root_.c_str(), 0700);
        const std::string log = (root_ / "postgres.log").string();
        if (runAs({bin + "/initdb", "-D", (root_ / "data").string(), "-U", "quorvanta", "-A", "trust", "-E", "UTF8",
                   "--locale=C", "--no-sync", "--no-instructions"},
                  log, true) != 0) {
            error_ = "initdb failed: " + read(log);
            return;
        }
        port_ = freePort();
        server_ = runAs({bin + "/postgres", "-D", (root_ / "data").string(), "-p", std::to_string(port_), "-k",
                         root_.string(), "-c", "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off",
                         "-c", "full_page_writes=off", "-c", "max_connections=100", "-c", "shared_buffers=64MB"},
                        log, false);
        // Ready within a few seconds on any machine; bounded.
        for (int i = 0; i < 1500; ++i) {
            if (PQping(url("postgres").c_str()) == PQPING_OK) return;
            int status = 0;
            if (waitpid(server_, &status, WNOHANG) == server_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error_ = "postgres did not start: " + read(log);
        if (server_ > 0) kill(server_, SIGKILL), waitpid(server_, nullptr, 0);
        server_ = 0;
    }

    // The newest installed server's bin folder (/usr/lib/postgresql/VERSION/bin), or empty.
    static std::string binaries() {
        std::string best;
        int bestVersion = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
            const std::string bin = (entry.path() / "bin").string();
            const int version = std::atoi(entry.path().filename().c_str());
            if (version > bestVersion && std::filesystem::exists(bin + "/initdb") &&
                std::filesystem::exists(bin + "/postgres")) {
                best = bin;
                bestVersion = version;
            }
        }
        return best;
    }
    static int freePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        int port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs a tool as the cluster's user with its output in `log`: waits for it (its exit code) or
    // returns its pid. A cluster left by a killed test process stops with it.
    pid_t runAs(std::vector<std::string> args, const std::string& log, bool wait) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0 && uid_ != 0) (void)::fchown(out, uid_, gid_);
        const pid_t parent = ::getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            if (out >= 0) dup2(out, 1), dup2(out, 2);
            int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) dup2(devNull, 0);
            if (uid_ != 0 && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
            // After the change of user, which clears it.
            prctl(PR_SET_PDEATHSIG, SIGINT);
            if (getppid() != parent) _exit(125);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (out >= 0) ::close(out);
        if (!wait) return pid;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::filesystem::path root_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int port_ = 0;
    pid_t server_ = 0;
    int databases_ = 0;
    std::string error_;
};

}  // namespace servertest
