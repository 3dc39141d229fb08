#include "server/http/ContentService.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/base/Log.h"
#include "server/storage/Storage.h"

namespace server {
namespace {

// A decimal id of at most 9 digits, read as a number so that "007" and "7" name the same file.
std::optional<long> numericId(const std::string& digits) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stol(digits);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string contentType(const std::string& file) {
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        return file.size() >= s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".png")) return "image/png";
    if (ends(".php")) return "text/html; charset=utf-8";
    if (ends(".plist") || ends(".pack") || ends(".db")) return "application/xml";
    return "text/plain; charset=utf-8";
}

using Clock = std::chrono::steady_clock;

// The address and port of one end of a socket: the peer's, or ours.
int endpointOf(int fd, bool peer, std::string& ip) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    auto* where = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? getpeername(fd, where, &length) : getsockname(fd, where, &length)) != 0) return 0;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        ip = inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text)) ? text : "";
        return ntohs(v4->sin_port);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    ip = inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text)) ? text : "";
    return ntohs(v6->sin6_port);
}

// One accepted connection as the HTTP library reads and writes it. Every wait is bounded by the
// read or write timeout and, while a request's headers are coming in, by their deadline, so a
// client that trickles bytes cannot hold a worker for longer than that.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}

    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    void clearDeadline() { deadline_ = Clock::time_point::max(); }

    // Waits until the socket is ready for `events`; false on time-out, deadline or error.
    bool wait(short events, std::chrono::milliseconds limit) const {
        Clock::time_point end = std::min(deadline_, Clock::now() + limit);
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, events, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    bool is_readable() const override { return wait(POLLIN, timeout_); }
    bool is_writable() const override { return wait(POLLOUT, timeout_); }
    ssize_t read(char* ptr, size_t size) override {
        if (!wait(POLLIN, timeout_)) return -1;
        ssize_t got;
        do got = ::recv(fd_, ptr, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }
    ssize_t write(const char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (!wait(POLLOUT, timeout_)) return -1;
            ssize_t sent = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return -1;
            done += static_cast<size_t>(sent);
        }
        return static_cast<ssize_t>(done);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { port = endpointOf(fd_, true, ip); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { port = endpointOf(fd_, false, ip); }
    socket_t socket() const override { return fd_; }

private:
    int fd_;
    std::chrono::milliseconds timeout_;
    Clock::time_point deadline_ = Clock::time_point::max();
};

}  // namespace

// The HTTP library with its per-connection loop replaced: connections are counted per address
// (one over the cap is closed at once) and every request runs under the deadlines of
// DeadlineStream. The library's own request parsing, routing and writing are used unchanged.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(ContentLimits limits) : limits_(limits) {
        const int threads = limits.threads;
        new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    }

    // The library listens with a backlog of 5: a burst of connections (an attacker's, or many
    // players at once) would have the kernel drop further handshakes for a second or more.
    // Listening again on the bound socket raises it.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Ends every connection's wait at once, so that stopping does not wait out slow clients.
    void stopAll() {
        stop();
        std::lock_guard lock(mutex_);
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }

private:
    bool process_and_close_socket(socket_t fd) override {
        std::string peer;
        endpointOf(fd, true, peer);
        if (!enter(fd, peer)) {
            engine::log("http: refused a connection from %s: %d connections from that address are open", peer.c_str(),
                        limits_.connectionsPerAddress);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            return false;
        }
        DeadlineStream stream(fd, std::chrono::seconds(limits_.timeoutSeconds));
        bool ok = true;
        for (size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
            stream.setDeadline(Clock::now() + std::chrono::seconds(limits_.headerSeconds));
            // An idle keep-alive connection waits for its next request at most this long.
            if (!stream.wait(POLLIN, std::chrono::seconds(keep_alive_timeout_sec_))) break;
            bool closed = false;
            ok = process_request(stream, left == 1, closed, [&](httplib::Request& request) {
                // The headers are in: the body and the reply have the read and write timeouts only.
                stream.clearDeadline();
                request.remote_addr = peer;
            });
            if (!ok || closed) break;
        }
        leave(fd, peer);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return ok;
    }

    bool enter(int fd, const std::string& peer) {
        std::lock_guard lock(mutex_);
        int& count = perAddress_[peer];
        if (count >= limits_.connectionsPerAddress) {
            if (count == 0) perAddress_.erase(peer);
            return false;
        }
        ++count;
        open_.insert(fd);
        return true;
    }
    void leave(int fd, const std::string& peer) {
        std::lock_guard lock(mutex_);
        open_.erase(fd);
        if (--perAddress_[peer] <= 0) perAddress_.erase(peer);
    }

    ContentLimits limits_;
    std::mutex mutex_;
    std::map<std::string, int> perAddress_;
    std::set<int> open_;
};

std::optional<std::string> contentFileForPath(const std::string& path) {
    if (path == "/tesvo/language/get") return std::string("lang.pack");
    if (path == "/tesvo/html/news.php") return std::string("html/news.php");
    if (path == "/tesvo/html/ads.php") return std::string("html/ads.php");
    if (path == "/plumo/app.php") return std::string("plumo/app.php");
    struct Pattern {
        const char* prefix;
        const char* suffix;
        const char* folder;
        const char* extension;
        size_t minDigits;
    };
    static const Pattern patterns[] = {
        {"/tesvo/localized/get/", "", "localized/", ".localized", 1},
        {"/tesvo/message/get/", "", "message/", ".plist", 1},
        {"/tesvo/question/get/", "", "question/", ".db", 2},
        {"/tesvo/image/", ".png", "image/", ".png", 1},
    };
    for (const Pattern& p : patterns) {
        std::string prefix = p.prefix, suffix = p.suffix;
        if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        if (!suffix.empty() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        if (digits.size() < p.minDigits) return std::nullopt;
        std::optional<long> id = numericId(digits);
        if (!id) return std::nullopt;
        return std::string(p.folder) + std::to_string(*id) + p.extension;
    }
    return std::nullopt;
}

ContentService::ContentService(std::string contentDir, Storage& storage, ContentLimits limits)
    : contentDir_(std::move(contentDir)), storage_(storage), limits_(limits) {}

ContentService::~ContentService() { stop(); }

int ContentService::start(const std::string& address, int port) {
    http_ = std::make_unique<GuardedHttpServer>(limits_);
    http_->set_keep_alive_max_count(100);
    http_->set_keep_alive_timeout(limits_.headerSeconds);
    http_->set_read_timeout(limits_.timeoutSeconds, 0);
    http_->set_write_timeout(limits_.timeoutSeconds, 0);
    http_->set_payload_max_length(64 * 1024);

    http_->Get("/tepun/register.php", [this](const httplib::Request& request, httplib::Response& response) {
        std::string name = request.get_param_value("name");
        std::string regId = request.get_param_value("regId");
        std::string type = request.get_param_value("type");
        if (regId.empty() || regId.size() > 4096 || name.size() > 256 || type.size() > 32) {
            response.status = 400;
            response.set_content("error: missing or oversized regId, name or type\n", "text/plain");
            return;
        }
        try {
            storage_.storePushToken(name, regId, type);
        } catch (const std::exception& error) {
            engine::log("http: push registration failed: %s", error.what());
            response.status = 500;
            response.set_content("error\n", "text/plain");
            return;
        }
        engine::log("http: push token registered for user %s", name.c_str());
        response.set_content("ok\n", "text/plain");
    });

    http_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        std::optional<std::string> file = contentFileForPath(request.path);
        std::optional<std::string> data;
        if (file) data = readFile(contentDir_ + "/" + *file);
        if (!data) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        if (*file == "lang.pack") {
            // The language list names the flags by "{BASE}"; the client fetches them from where it found us.
            // A Host header with anything but host-name characters is not copied into the XML.
            std::string host = request.get_header_value("Host");
            bool plain = !host.empty() && host.size() < 256 &&
                         host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
                             std::string::npos;
            std::string base = "http://" + (plain ? host : boundHost_);
            std::string out;
            size_t pos = 0;
            for (size_t hit; (hit = data->find("{BASE}", pos)) != std::string::npos; pos = hit + 6)
                out.append(*data, pos, hit - pos).append(base);
            out.append(*data, pos, std::string::npos);
            data = std::move(out);
        }
        response.set_content(*data, contentType(*file).c_str());
    });

    int bound = port == 0 ? http_->bind_to_any_port(address.c_str()) : (http_->bind_to_port(address.c_str(), port) ? port : -1);
    if (bound <= 0) {
        engine::log("http: cannot listen on %s:%d", address.c_str(), port);
        http_.reset();
        return -1;
    }
    http_->widenBacklog();
    boundHost_ = address + ":" + std::to_string(bound);
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // The library's stop() does nothing before its loop runs, which would leave that loop
    // waiting in accept() for good: start() returns only once it is running.
    for (int waited = 0; !http_->is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void ContentService::stop() {
    if (http_) http_->stopAll();
    if (thread_.joinable()) thread_.join();
    http_.reset();
}

}  // namespace server
