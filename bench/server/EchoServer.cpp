// echo-server: the baseline for the load tool's figures. Plain asio, one io_context per
// thread, every byte read is written back. Prints "listening port=PORT" and runs until SIGINT
// or SIGTERM.
// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class EchoConnection : public std::enable_shared_from_this<EchoConnection> {
public:
    explicit EchoConnection(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {
        socket_.set_option(asio::ip::tcp::no_delay(true));
    }
    void read() {
        socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](asio::error_code error, size_t n) {
            if (error) return;
            asio::async_write(self->socket_, asio::buffer(self->buffer_, n),
                              [self](asio::error_code writeError, size_t) {
                                  if (!writeError) self->read();
                              });
        });
    }

private:
    asio::ip::tcp::socket socket_;
    char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv) {
    int port = 0, threads = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port") port = std::atoi(argv[++i]);
        else if (arg == "--threads") threads = std::atoi(argv[++i]);
    }
    // As the game server does: one loop per CPU this process may run on.
    if (threads <= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        threads = sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    for (int i = 0; i < threads; ++i) {
        loops.push_back(std::make_unique<asio::io_context>(1));
        work.push_back(asio::make_work_guard(*loops.back()));
    }
    asio::ip::tcp::acceptor acceptor(*loops[0], {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    size_t next = 0;
    std::function<void()> accept = [&] {
        acceptor.async_accept(*loops[next++ % loops.size()], [&](asio::error_code error, asio::ip::tcp::socket socket) {
            if (!acceptor.is_open()) return;
            if (!error) std::make_shared<EchoConnection>(std::move(socket))->read();
            accept();
        });
    };
    accept();
    std::printf("listening port=%d\n", acceptor.local_endpoint().port());
    std::fflush(stdout);
    std::vector<std::thread> runners;
    for (auto& loop : loops) runners.emplace_back([&loop] { loop->run(); });
    int signal = 0;
    sigwait(&stop, &signal);
    for (auto& loop : loops) loop->stop();
    for (auto& runner : runners) runner.join();
    return 0;
}
