// The real quorvanta-server binary on free loopback ports, with a data folder of its own, for
// the tests of the client's registration with its content service. QV_SERVER_BINARY and
// QV_BUILT_CONTENT_DIR come from the test's CMakeLists.txt.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

extern char** environ;

namespace plugintest {

// Owns one child process and its data folder. Call start before baseUrl, since the HTTP port is 0
// until the server has reported it; the destructor stops the child.
class ServerProcess {
public:
    // A registration as the server keeps it.
    struct PushToken {
        std::string regId, name, type;
        bool operator==(const PushToken&) const = default;
    };

    ServerProcess() {
        // The process id and the counter keep folders apart between test processes and within one.
        // A leftover folder from an earlier process with the same id is emptied below.
        static int counter = 0;
        dataDir_ = (std::filesystem::temp_directory_path() /
                    ("qv-push-server-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
                       .string();
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
    }
    ~ServerProcess() {
        // The child must be gone before its folder is deleted. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }

    // Starts the server and reads the ports it chose; false when it did not come up.
    bool start() {
        int out[2];
        if (::pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes into the pipe, from which the chosen ports are read.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Port 0 lets the system choose both ports. The strings must stay alive until the spawn,
        // because argv points into them.
        std::vector<std::string> args = {QV_SERVER_BINARY, "--listen",      "127.0.0.1", "--game-port",
                                         "0",              "--http-port",   "0",         "--data-dir",
                                         dataDir_,         "--content-dir", QV_BUILT_CONTENT_DIR};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int spawned = posix_spawn(&pid_, QV_SERVER_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            pid_ = -1;
            return false;
        }
        std::string line;
        char c = 0;
        // Reads one byte at a time up to the first newline, waiting at most 10 seconds for each.
        // The parent has closed its copy of the write end, so a child that exits early gives end
        // of file and ends the loop.
        while (line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0 || ::read(out[0], &c, 1) != 1) break;
            line += c;
        }
        ::close(out[0]);
        std::smatch ports;
        // From "listening game=4001 http=4002" the second group, 4002, becomes the HTTP port. On a
        // mismatch pid_ stays set, so stop still ends the child.
        if (!std::regex_search(line, ports, std::regex("listening game=(\\d+) http=(\\d+)"))) return false;
        httpPort_ = std::stoi(ports[2]);
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Polls 1000 times at 10 ms, about 10 seconds, for a voluntary exit, and falls back to
        // SIGKILL after that. waitpid also reaps the child, and pid_ = -1 makes a repeated stop do
        // nothing.
        for (int waited = 0; waited < 10000; waited += 10) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }

    // Every stored registration, read from the server's database.
    std::vector<PushToken> pushTokens() const {
        std::vector<PushToken> rows;
        sqlite3* db = nullptr;
        // Opens the database read-only; if that fails, the result is an empty list, which looks
        // the same as no registrations.
        if (sqlite3_open_v2((dataDir_ + "/quorvanta.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT reg_id, name, type FROM push_tokens ORDER BY reg_id", -1, &query, nullptr) ==
            SQLITE_OK) {
            auto text = [query](int column) {
                const unsigned char* value = sqlite3_column_text(query, column);
                return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
            };
            while (sqlite3_step(query) == SQLITE_ROW) rows.push_back({text(0), text(1), text(2)});
        }
        // The statement is finalized first, since sqlite3_close refuses to close a connection with
        // open statements.
        sqlite3_finalize(query);
        sqlite3_close(db);
        return rows;
    }

private:
    std::string dataDir_;
    pid_t pid_ = -1;
    int httpPort_ = 0;
};

}  // namespace plugintest
