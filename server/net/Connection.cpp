#include "server/net/Connection.h"

#include "engine/base/Log.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"

namespace server {
namespace {
const std::string PING_REPLY = std::string("1") + '\x01' + "1" + '\x04' + "1";
}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, ConnectionLimits limits, RequestHandler onRequests,
                       CloseHandler onClosed)
    : socket_(std::move(socket)),
      limits_(limits),
      onRequests_(std::move(onRequests)),
      onClosed_(std::move(onClosed)),
      splitter_(msocket::CLIENT_FRAME_LAYOUT, limits.maxPayload),
      tokens_(limits.requestBurst),
      lastRefill_(std::chrono::steady_clock::now()) {
    asio::error_code error;
    auto endpoint = socket_.remote_endpoint(error);
    peer_ = error ? "unknown" : endpoint.address().to_string();
    socket_.set_option(asio::ip::tcp::no_delay(true), error);
}

void Connection::start() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->readSome(); });
}

void Connection::readSome() {
    socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](const asio::error_code& error,
                                                                                    size_t count) {
        if (error) return self->fail(error == asio::error::eof ? "closed by peer" : error.message());
        self->handleBytes(count);
        if (!self->closed_) self->readSome();
    });
}

bool Connection::allowRequest() {
    auto now = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(now - lastRefill_).count();
    lastRefill_ = now;
    tokens_ = std::min<double>(limits_.requestBurst, tokens_ + seconds * limits_.requestsPerSecond);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

void Connection::handleBytes(size_t count) {
    splitter_.append(readBuffer_.data(), count);
    std::vector<std::string> texts;
    while (true) {
        msocket::FrameSplitter::Result result = splitter_.next();
        if (result == msocket::FrameSplitter::Result::Incomplete) break;
        if (result == msocket::FrameSplitter::Result::Damaged) {
            engine::log("connection %s: damaged frame header at byte %llu (length field %ld); closing", peer_.c_str(),
                        static_cast<unsigned long long>(splitter_.frameOffset()), splitter_.lengthField());
            splitter_.clear();
            if (!texts.empty()) onRequests_(shared_from_this(), std::move(texts));
            return fail("damaged stream");
        }
        std::string_view payload = splitter_.payload();
        std::optional<std::vector<std::string>> envelope = msocket::parseEnvelope(payload.data(), payload.size());
        if (!envelope) {
            // The client never sends anything else: whatever sent this does not speak the protocol.
            engine::log("connection %s: frame of %zu bytes is not an envelope; closing", peer_.c_str(), payload.size());
            if (!texts.empty()) onRequests_(shared_from_this(), std::move(texts));
            return fail("not an envelope");
        }
        for (std::string& text : *envelope) {
            if (!allowRequest()) {
                if (droppedRequests_++ == 0) engine::log("connection %s: request rate limit reached", peer_.c_str());
                if (droppedRequests_ > limits_.requestBurst * 10) {
                    if (!texts.empty()) onRequests_(shared_from_this(), std::move(texts));
                    return fail("request flood");
                }
                continue;
            }
            // The keep-alive needs nothing from the game: it is answered here, on this thread.
            if (text == "1") {
                pendingTexts_.push_back(PING_REPLY);
                continue;
            }
            texts.push_back(std::move(text));
        }
    }
    if (!pendingTexts_.empty() && !flushPosted_) {
        flushPosted_ = true;
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->flushPending(); });
    }
    if (!texts.empty()) onRequests_(shared_from_this(), std::move(texts));
}

std::vector<std::string> Connection::framesFor(const std::vector<std::string>& texts) {
    std::vector<std::string> frames = msocket::packServerFrames(texts);
    for (std::string& frame : frames) {
        if (frame.size() >= MIN_FRAME_SIZE) continue;
        // The client ignores members other than "r"; the padding only makes the frame long enough.
        std::string payload = frame.substr(msocket::SERVER_FRAME_HEADER_SIZE);
        payload.insert(payload.size() - 1, ",\"p\":\"" + std::string(MIN_FRAME_SIZE, ' ') + "\"");
        frame = msocket::encodeServerFrame(payload);
    }
    return frames;
}

void Connection::send(std::string messageText) {
    // Texts sent together from the game loop share one hand-over to this connection's thread.
    bool first = false;
    {
        std::lock_guard lock(outboxMutex_);
        first = outbox_.empty();
        outbox_.push_back(std::move(messageText));
    }
    if (first)
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            {
                std::lock_guard lock(self->outboxMutex_);
                for (std::string& text : self->outbox_) self->pendingTexts_.push_back(std::move(text));
                self->outbox_.clear();
            }
            self->flushPending();
        });
}

void Connection::flushPending() {
    flushPosted_ = false;
    if (closed_ || pendingTexts_.empty()) return;
    std::vector<std::string> texts;
    texts.swap(pendingTexts_);
    std::vector<std::string> frames;
    try {
        frames = framesFor(texts);
    } catch (const std::exception& error) {
        engine::log("connection %s: reply dropped: %s", peer_.c_str(), error.what());
        return;
    }
    for (std::string& frame : frames) {
        queuedBytes_ += frame.size();
        writeQueue_.push_back(std::move(frame));
    }
    if (queuedBytes_ > limits_.maxOutgoingBytes) {
        engine::log("connection %s: %zu bytes queued for a reader that does not read; closing", peer_.c_str(),
                    queuedBytes_);
        return fail("outgoing queue full");
    }
    if (!writing_) writeNext();
}

void Connection::writeNext() {
    if (writeQueue_.empty()) {
        writing_ = false;
        if (closeAfterWrite_) fail("closed by server");
        return;
    }
    writing_ = true;
    // Everything queued goes out in one gathered write; under load that saves a system call
    // per frame.
    size_t count = std::min<size_t>(writeQueue_.size(), 64);
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(count);
    for (size_t i = 0; i < count; ++i) buffers.push_back(asio::buffer(writeQueue_[i]));
    asio::async_write(socket_, buffers, [self = shared_from_this(), count](const asio::error_code& error, size_t) {
        if (error) return self->fail(error.message());
        // A read error may have torn the connection down while this write was done.
        if (self->closed_) return;
        for (size_t i = 0; i < count; ++i) {
            self->queuedBytes_ -= self->writeQueue_.front().size();
            self->writeQueue_.pop_front();
        }
        self->writeNext();
    });
}

void Connection::close() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        self->flushPending();
        self->closeAfterWrite_ = true;
        if (!self->writing_) self->fail("closed by server");
    });
}

void Connection::abort() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->fail("server stopping"); });
}

void Connection::fail(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    writeQueue_.clear();
    pendingTexts_.clear();
    if (reason != "closed by peer" && reason != "closed by server")
        engine::log("connection %s closed: %s", peer_.c_str(), reason.c_str());
    onClosed_(shared_from_this());
}

}  // namespace server
