#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "server/tools/ProtocolClient.h"
#include "server/QuestionFiles.h"

extern char** environ;

namespace {

// Reads one line from fd, waiting at most `timeoutMs` in all.
std::string readLine(int fd, int timeoutMs) {
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0 || read(fd, &c, 1) != 1) break;
        line += c;
    }
    return line;
}

// Waits for the child at most `timeoutMs`; -1 when it is still running.
int waitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    return -1;
}

}  // namespace

TEST(ServerBinary, PrintsItsPortsServesAndStopsCleanlyOnSigterm) {
    std::string content = servertest::makeContentDir("qv-binary-content", 5).string();
    std::string match = servertest::makeContentDir("qv-binary-match", 5).string();
    std::filesystem::create_directories(content + "/html");
    std::ofstream(content + "/html/news.php") << "<html>news</html>";
    std::string data = (std::filesystem::temp_directory_path() / ("qv-binary-data-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(data);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {QV_SERVER_BINARY, "--game-port", "0", "--http-port", "0", "--data-dir", data,
                                     "--content-dir", content, "--match-dir", match};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QV_SERVER_BINARY, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    std::string line = readLine(out[0], 10000);
    std::smatch ports;
    ASSERT_TRUE(std::regex_search(line, ports, std::regex("^listening game=(\\d+) http=(\\d+)\n$"))) << line;
    int gamePort = std::stoi(ports[1]);
    int httpPort = std::stoi(ports[2]);

    httplib::Client http("127.0.0.1", httpPort);
    auto page = http.Get("/tesvo/html/news.php");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<html>news</html>");
    server::ProtocolClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", gamePort));
    client.send("1");
    EXPECT_TRUE(client.waitFor(1, std::chrono::seconds(5)));

    kill(pid, SIGTERM);
    int code = waitExit(pid, 10000);
    if (code == -1) kill(pid, SIGKILL), waitExit(pid, 1000);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(client.waitClosed(std::chrono::seconds(5)));
    close(out[0]);
    EXPECT_TRUE(std::filesystem::exists(data + "/quorvanta.sqlite"));
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(content);
    std::filesystem::remove_all(match);
}
