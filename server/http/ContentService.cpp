#include "server/http/ContentService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "server/storage/Storage.h"

namespace server {
namespace {

// A decimal id of at most 9 digits, read as a number so that "007" and "7" name the same file.
std::optional<long> numericId(const std::string& digits) {
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    return std::stol(digits);
}

// Files at least this large are sent from the page cache (sendfile); smaller ones are read and
// leave with their headers in one write.
constexpr off_t PAGE_CACHE_FILE_BYTES = 32 * 1024;

// An open content file: its descriptor, its size and, for a large one, a read-only mapping that
// the HTTP library's body writer is handed (the stream sends those bytes with sendfile).
struct ContentFile {
    int fd = -1;
    size_t size = 0;
    const char* mapped = nullptr;

    ContentFile() = default;
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;
    ~ContentFile() {
        if (mapped)
            ::munmap(const_cast<char*>(mapped), size);
        if (fd >= 0)
            ::close(fd);
    }
};

// A regular file of the content folder, opened; nullptr when there is none.
std::shared_ptr<ContentFile> openContentFile(const std::string& path) {
    auto file = std::make_shared<ContentFile>();
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    file->size = static_cast<size_t>(info.st_size);
    return file;
}

// The whole of an open file.
std::optional<std::string> readAll(const ContentFile& file) {
    std::string data(file.size, '\0');
    size_t done = 0;
    while (done < data.size()) {
        ssize_t got = ::pread(file.fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    data.resize(done);
    return data;
}

std::string contentType(const std::string& file) {
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        return file.size() >= s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".png"))
        return "image/png";
    if (ends(".php"))
        return "text/html; charset=utf-8";
    if (ends(".plist") || ends(".pack") || ends(".db"))
        return "application/xml";
    return "text/plain; charset=utf-8";
}

using Clock = std::chrono::steady_clock;

// The address and port of one end of a socket: the peer's, or ours.
int endpointOf(int fd, bool peer, std::string& ip) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    auto* where = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? getpeername(fd, where, &length) : getsockname(fd, where, &length)) != 0)
        return 0;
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

void setNoDelay(int fd) {
    int on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
        engine::log("http: cannot turn off Nagle's algorithm on a connection: %s", std::strerror(errno));
}

// What a connection has received and not yet handed to the HTTP library: the header gate reads
// a request's headers into it, and the library's reads take from it first.
struct Received {
    std::string bytes;
    size_t used = 0;

    size_t left() const { return bytes.size() - used; }
    // Whether the unread bytes hold a whole header block.
    bool headersComplete() const { return bytes.find("\r\n\r\n", used) != std::string::npos; }
    void compact() {
        bytes.erase(0, used);
        used = 0;
    }
};

// One accepted connection as the HTTP library reads and writes it. Every wait is bounded by the
// read or write timeout and, while a request's headers are coming in, by their deadline, so a
// client that trickles bytes cannot hold a worker for longer than that.
//
// Writes are held and leave together: the library writes a reply's headers and its body
// separately, and two small segments per reply would cost a system call each (and, with Nagle's
// algorithm, wait for the client's delayed acknowledgement). What is held goes out before the
// stream waits to read, when it would pass OUT_BYTES, and by flush() after each request. Body
// bytes that lie in the mapping of the attached file are sent from the page cache instead.
class DeadlineStream : public httplib::Stream {
public:
    static constexpr size_t OUT_BYTES = 64 * 1024;

    DeadlineStream(int fd, std::chrono::milliseconds timeout, Received& received)
        : fd_(fd), timeout_(timeout), received_(received) {
        current_ = this;
    }
    ~DeadlineStream() override { current_ = nullptr; }

    // The stream of the request this thread is serving, if any: the route handlers attach files to it.
    static DeadlineStream* current() { return current_; }
    void attach(std::shared_ptr<ContentFile> file) { file_ = std::move(file); }

    // Sends what is held; false when the connection failed or timed out.
    bool flush() { return out_.empty() || sendAll(nullptr, 0); }

    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    void clearDeadline() { deadline_ = Clock::time_point::max(); }

    // Waits until the socket is ready for `events`; false on time-out, deadline or error.
    bool wait(short events, std::chrono::milliseconds limit) const {
        Clock::time_point end = std::min(deadline_, Clock::now() + limit);
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{fd_, events, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready > 0)
                return (p.revents & (events | POLLHUP | POLLERR)) != 0;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    bool is_readable() const override {
        if (received_.left() > 0)
            return true;
        // The peer may be waiting for what is held (an interim reply) before it sends more.
        return const_cast<DeadlineStream*>(this)->flush() && wait(POLLIN, timeout_);
    }
    bool is_writable() const override { return out_.size() < OUT_BYTES || wait(POLLOUT, timeout_); }
    ssize_t read(char* ptr, size_t size) override {
        if (received_.left() > 0) {
            size_t n = std::min(size, received_.left());
            std::memcpy(ptr, received_.bytes.data() + received_.used, n);
            received_.used += n;
            return static_cast<ssize_t>(n);
        }
        if (!flush() || !wait(POLLIN, timeout_))
            return -1;
        ssize_t got;
        do
            got = ::recv(fd_, ptr, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (file_ && file_->mapped && ptr >= file_->mapped && size <= file_->size &&
            static_cast<size_t>(ptr - file_->mapped) <= file_->size - size) {
            if (!flush() || !sendFile(static_cast<off_t>(ptr - file_->mapped), size))
                return -1;
            return static_cast<ssize_t>(size);
        }
        if (out_.size() + size <= OUT_BYTES) {
            out_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        // Too much to hold: what is held and this leave in one vectored write.
        if (!sendAll(ptr, size))
            return -1;
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { port = endpointOf(fd_, true, ip); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { port = endpointOf(fd_, false, ip); }
    socket_t socket() const override { return fd_; }

private:
    // Sends what is held followed by [ptr, ptr + size) in vectored writes, waiting while the
    // socket is full; what is held is let go either way.
    bool sendAll(const char* ptr, size_t size) {
        size_t heldDone = 0, done = 0;
        const size_t held = out_.size();
        bool ok = true;
        while (ok && (heldDone < held || done < size)) {
            iovec parts[2];
            size_t count = 0;
            if (heldDone < held)
                parts[count++] = iovec{out_.data() + heldDone, held - heldDone};
            if (done < size)
                parts[count++] = iovec{const_cast<char*>(ptr) + done, size - done};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = count;
            ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                ok = wait(POLLOUT, timeout_);
                continue;
            }
            if (sent <= 0) {
                ok = false;
                break;
            }
            size_t fromHeld = std::min(static_cast<size_t>(sent), held - heldDone);
            heldDone += fromHeld;
            done += static_cast<size_t>(sent) - fromHeld;
        }
        out_.clear();
        return ok;
    }

    // Sends `size` bytes of the attached file from `offset` straight from the page cache.
    bool sendFile(off_t offset, size_t size) {
        size_t done = 0;
        while (done < size) {
            ssize_t sent = ::sendfile(fd_, file_->fd, &offset, size - done);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait(POLLOUT, timeout_))
                    return false;
                continue;
            }
            if (sent <= 0)
                return false;  // an error, or the file shrank under us
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    static thread_local DeadlineStream* current_;

    int fd_;
    std::chrono::milliseconds timeout_;
    Received& received_;
    Clock::time_point deadline_ = Clock::time_point::max();
    std::string out_;
    std::shared_ptr<ContentFile> file_;
};

thread_local DeadlineStream* DeadlineStream::current_ = nullptr;

// A client connection between requests: waiting in the header gate, or served by a worker.
struct ClientConnection {
    int fd = -1;
    std::string peer;
    Received received;
    size_t requestsLeft = 0;       // keep-alive requests it may still make
    Clock::time_point deadline{};  // its next request's headers must be in by then
};

}  // namespace

// The HTTP library with its per-connection loop replaced. Connections are counted per address
// (one over the cap is closed at once). A connection waits for each request's headers in the
// header gate, one thread that polls every waiting connection until its header block is complete
// or its deadline passes; only then does a worker of the pool take it, run the library's request
// parsing, routing and writing unchanged on a DeadlineStream, and hand it back to the gate for
// its next request. So clients that trickle their headers, from however many addresses, never
// hold the workers that serve the others.
class GuardedHttpServer : public httplib::Server {
public:
    // Headers longer than this are not a request of this service's clients.
    static constexpr size_t MAX_HEADER_BYTES = 16 * 1024;
    // How long a worker waits for a kept-alive connection's next request before handing it to the gate.
    static constexpr int LINGER_MS = 1;

    explicit GuardedHttpServer(ContentLimits limits) : limits_(limits), workers_(static_cast<size_t>(limits.threads)) {
        // The library's own pool only hands each accepted socket to the gate.
        new_task_queue = [] { return new httplib::ThreadPool(2); };
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("http: cannot create the gate's pipe");
        gate_ = std::thread([this] { runGate(); });
    }
    ~GuardedHttpServer() override {
        stopAll();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    // The library listens with a backlog of 5: a burst of connections (an attacker's, or many
    // players at once) would have the kernel drop further handshakes for a second or more.
    // Listening again on the bound socket raises it.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Ends every connection's wait at once, so that stopping does not wait out slow clients;
    // the gate and the workers are joined. Safe to call twice.
    void stopAll() {
        stop();
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
            for (int fd : open_)
                ::shutdown(fd, SHUT_RDWR);
        }
        wakeGate();
        if (gate_.joinable())
            gate_.join();
        workers_.shutdown();
    }

private:
    bool process_and_close_socket(socket_t fd) override {
        auto connection = std::make_unique<ClientConnection>();
        connection->fd = fd;
        endpointOf(fd, true, connection->peer);
        if (!enter(fd, connection->peer)) {
            engine::log("http: refused a connection from %s: %d connections from that address are open",
                        connection->peer.c_str(), limits_.connectionsPerAddress);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            return false;
        }
        // A reply must never wait for the acknowledgement of the one before it.
        setNoDelay(fd);
        connection->requestsLeft = keep_alive_max_count_;
        toGate(std::move(connection));
        return true;
    }

    // The connection waits in the gate for its next request's headers.
    void toGate(std::unique_ptr<ClientConnection> connection) {
        connection->received.compact();
        connection->deadline = Clock::now() + std::chrono::seconds(limits_.headerSeconds);
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                arriving_.push_back(std::move(connection));
                connection.reset();
            }
        }
        if (connection)
            finish(std::move(connection));
        else
            wakeGate();
    }

    void wakeGate() {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
    }

    void runGate() {
        std::vector<std::unique_ptr<ClientConnection>> waiting;
        std::vector<pollfd> fds;
        char buffer[4096];
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    break;
                for (auto& c : arriving_)
                    waiting.push_back(std::move(c));
                arriving_.clear();
            }
            // Those with their headers in go to a worker; those past their deadline are closed.
            Clock::time_point now = Clock::now(), next = Clock::time_point::max();
            for (auto& c : waiting) {
                if (c->received.headersComplete())
                    serve(std::move(c));
                else if (now >= c->deadline)
                    finish(std::move(c));
                else
                    next = std::min(next, c->deadline);
            }
            std::erase(waiting, nullptr);

            fds.assign(1, pollfd{wake_[0], POLLIN, 0});
            for (auto& c : waiting)
                fds.push_back(pollfd{c->fd, POLLIN, 0});
            int timeout = -1;
            if (next != Clock::time_point::max())
                timeout =
                    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1);
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
                engine::log("http: header gate poll failed: %s", std::strerror(errno));
                break;
            }
            if (fds[0].revents)
                while (::read(wake_[0], buffer, sizeof(buffer)) > 0) {
                }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                ClientConnection& c = *waiting[i - 1];
                ssize_t got = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                    continue;
                if (got <= 0) {
                    finish(std::move(waiting[i - 1]));
                    continue;
                }
                c.received.bytes.append(buffer, static_cast<size_t>(got));
                if (!c.received.headersComplete() && c.received.left() > MAX_HEADER_BYTES) {
                    engine::log("http: closed a connection from %s: its headers passed %zu bytes", c.peer.c_str(),
                                MAX_HEADER_BYTES);
                    finish(std::move(waiting[i - 1]));
                }
            }
            std::erase(waiting, nullptr);
        }
        {
            std::lock_guard lock(mutex_);
            for (auto& c : arriving_)
                waiting.push_back(std::move(c));
            arriving_.clear();
        }
        for (auto& c : waiting)
            if (c)
                finish(std::move(c));
    }

    // A worker runs one request of a connection whose headers are in.
    void serve(std::unique_ptr<ClientConnection> connection) {
        std::shared_ptr<ClientConnection> shared(std::move(connection));
        workers_.enqueue([this, shared] {
            ClientConnection& c = *shared;
            while (true) {
                bool ok = serveOne(c);
                if (!ok || !is_running()) {
                    finish(std::make_unique<ClientConnection>(std::move(c)));
                    return;
                }
                // A client that keeps its connection alive mostly asks again at once: the worker
                // waits a moment for the next request's headers itself, which spares the hand-over
                // to the gate and back. Anything slower goes to the gate as before.
                c.received.compact();
                if (!nextHeadersSoon(c)) {
                    toGate(std::make_unique<ClientConnection>(std::move(c)));
                    return;
                }
                c.deadline = Clock::now() + std::chrono::seconds(limits_.headerSeconds);
            }
        });
    }

    // Runs one request whose headers are in and sends its reply; false when the connection ends.
    bool serveOne(ClientConnection& c) {
        DeadlineStream stream(c.fd, std::chrono::seconds(limits_.timeoutSeconds), c.received);
        stream.setDeadline(c.deadline);
        bool closed = false;
        bool ok = is_running() && process_request(stream, c.requestsLeft <= 1, closed, [&](httplib::Request& request) {
            // The headers are in: the body and the reply have the read and write timeouts only.
            stream.clearDeadline();
            request.remote_addr = c.peer;
        });
        ok = stream.flush() && ok;
        return ok && !closed && --c.requestsLeft > 0;
    }

    // Whether the next request's headers are complete within LINGER.
    bool nextHeadersSoon(ClientConnection& c) {
        if (c.received.headersComplete())
            return true;
        pollfd p{c.fd, POLLIN, 0};
        if (::poll(&p, 1, LINGER_MS) <= 0 || (p.revents & POLLIN) == 0)
            return false;
        char buffer[4096];
        ssize_t got = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got <= 0)
            return false;  // the gate sees the close or the error, and ends the connection
        c.received.bytes.append(buffer, static_cast<size_t>(got));
        return c.received.headersComplete();
    }

    void finish(std::unique_ptr<ClientConnection> connection) {
        leave(connection->fd, connection->peer);
        ::shutdown(connection->fd, SHUT_RDWR);
        ::close(connection->fd);
    }

    bool enter(int fd, const std::string& peer) {
        std::lock_guard lock(mutex_);
        int& count = perAddress_[peer];
        if (count >= limits_.connectionsPerAddress) {
            if (count == 0)
                perAddress_.erase(peer);
            return false;
        }
        ++count;
        open_.insert(fd);
        return true;
    }
    void leave(int fd, const std::string& peer) {
        std::lock_guard lock(mutex_);
        open_.erase(fd);
        if (--perAddress_[peer] <= 0)
            perAddress_.erase(peer);
    }

    ContentLimits limits_;
    httplib::ThreadPool workers_;
    std::thread gate_;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<ClientConnection>> arriving_;
    std::map<std::string, int> perAddress_;
    std::set<int> open_;
};

std::optional<std::string> contentFileForPath(const std::string& path) {
    if (path == "/tesvo/language/get")
        return std::string("lang.pack");
    if (path == "/tesvo/html/news.php")
        return std::string("html/news.php");
    if (path == "/tesvo/html/ads.php")
        return std::string("html/ads.php");
    if (path == "/plumo/app.php")
        return std::string("plumo/app.php");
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
        if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!suffix.empty() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        if (digits.size() < p.minDigits)
            return std::nullopt;
        std::optional<long> id = numericId(digits);
        if (!id)
            return std::nullopt;
        return std::string(p.folder) + std::to_string(*id) + p.extension;
    }
    return std::nullopt;
}

ContentService::ContentService(std::string contentDir, Storage& storage, ContentLimits limits)
    : contentDir_(std::move(contentDir)), storage_(storage), limits_(limits) {}

ContentService::~ContentService() {
    stop();
}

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
        std::shared_ptr<ContentFile> opened = file ? openContentFile(contentDir_ + "/" + *file) : nullptr;
        if (!opened) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        DeadlineStream* stream = DeadlineStream::current();
        if (*file != "lang.pack" && stream && opened->size >= static_cast<size_t>(PAGE_CACHE_FILE_BYTES)) {
            // The library writes the mapped bytes; the stream sends them from the page cache.
            void* mapped = ::mmap(nullptr, opened->size, PROT_READ, MAP_SHARED, opened->fd, 0);
            if (mapped != MAP_FAILED) {
                opened->mapped = static_cast<const char*>(mapped);
                stream->attach(opened);
                response.set_content_provider(
                    opened->size, contentType(*file).c_str(),
                    [opened](size_t offset, size_t length, httplib::DataSink& sink) {
                        return offset + length <= opened->size && sink.write(opened->mapped + offset, length);
                    });
                return;
            }
        }
        std::optional<std::string> data = readAll(*opened);
        if (*file == "lang.pack") {
            // The language list names the flags by "{BASE}"; the client fetches them from where it found us.
            // A Host header with anything but host-name characters is not copied into the XML.
            std::string host = request.get_header_value("Host");
            bool plain =
                !host.empty() && host.size() < 256 &&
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

    int bound =
        port == 0 ? http_->bind_to_any_port(address.c_str()) : (http_->bind_to_port(address.c_str(), port) ? port : -1);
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
    if (http_)
        http_->stopAll();
    if (thread_.joinable())
        thread_.join();
    http_.reset();
}

}  // namespace server
