/*
 * Turns the bytes of one client socket into message texts for the game, and the game's texts into
 * framed writes back. Reads go through a frame splitter, an envelope parser and a rate limiter,
 * then to the loop's toGame. Replies enter through send, wait in the outbox under a mutex, move to
 * pendingTexts_ and then queued_, and lie in writing_ while the socket sends them. Apart from the
 * outbox and its batch flag, the reading and writing state has no lock and belongs to the thread
 * of the connection's loop. Every way of ending a connection passes through fail.
 */
#include "server/net/Connection.h"

#include "engine/base/Log.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/MessageText.h"
#include "server/net/LogThrottle.h"
#include "server/net/NetworkLoop.h"

namespace server {
namespace {

const std::string PING_REPLY = std::string("1") + '\x01' + "1" + '\x04' + "1";

// Looks at the first two characters only, so any outgoing text with this prefix ends a run in
// framesFor, not just PING_REPLY.
bool isPingReply(const std::string& text) { return text.size() >= 2 && text[0] == '1' && text[1] == msocket::SEP_FIELD; }

// A client decides how much damaged input it sends: its log lines are counted per network loop
// (each loop's connections read on its thread) and written once per interval.
bool allowInputLine(Connection::Clock::time_point now, long& held) {
    // One throttle per thread needs no lock, and noise on one loop does not use up the log lines
    // of another.
    thread_local LogThrottle throttle;
    return throttle.allow(now, held);
}

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, NetworkLoop& loop, const ConnectionLimits& limits)
    : socket_(std::move(socket)),
      loop_(loop),
      limits_(limits),
      splitter_(msocket::CLIENT_FRAME_LAYOUT, limits.maxPayload),
      tokens_(limits.requestBurst) {
    // remote_endpoint fails when the peer has already gone; with the error argument it does not
    // throw, and the first read reports the loss.
    asio::error_code error;
    auto endpoint = socket_.remote_endpoint(error);
    peer_ = error ? "unknown" : endpoint.address().to_string();
    socket_.set_option(asio::ip::tcp::no_delay(true), error);
    openedAt_ = lastReadAt_ = frameStartedAt_ = lastRefill_ = Clock::now();
}

// The object must already be owned by a shared_ptr, since shared_from_this throws otherwise; this
// is why the constructor cannot begin reading itself.
void Connection::start() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        self->loop_.add(self);
        self->readSome();
    });
}

// The next read starts only after handleBytes has finished with readBuffer_, so the buffer is
// never overwritten while in use. The captured self keeps the connection alive until the handler
// has run.
void Connection::readSome() {
    socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](const asio::error_code& error,
                                                                                    size_t count) {
        if (self->closed_) return;
        if (error) return self->fail(error == asio::error::eof ? "closed by peer" : error.message());
        self->handleBytes(count);
        if (!self->closed_) self->readSome();
    });
}

// A token bucket, full at the start. With a burst of 20 and 10 requests per second, half a second
// of silence adds 5 tokens, but never beyond 20.
bool Connection::allowRequest(Clock::time_point now) {
    double seconds = std::chrono::duration<double>(now - lastRefill_).count();
    lastRefill_ = now;
    tokens_ = std::min<double>(limits_.requestBurst, tokens_ + seconds * limits_.requestsPerSecond);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

void Connection::handleBytes(size_t count) {
    const Clock::time_point now = Clock::now();
    lastReadAt_ = now;
    // Must be read before append. A frame left incomplete by an earlier read keeps its old start
    // time, so a client sending one byte at a time cannot push its deadline back.
    const bool heldPartFrame = splitter_.buffered() > 0;
    splitter_.append(readBuffer_.data(), count);
    std::vector<std::string> texts;
    bool completedFrame = false;
    // Texts accepted before the bad spot still reach the game, and they are handed over before
    // fail removes the connection from the loop.
    auto failAfterTexts = [&](const char* reason) {
        splitter_.clear();
        if (!texts.empty()) loop_.toGame(shared_from_this(), std::move(texts));
        fail(reason, false);  // the reason was logged (or counted) by the caller
    };
    long held = 0;
    while (true) {
        msocket::FrameSplitter::Result result = splitter_.next();
        if (result == msocket::FrameSplitter::Result::Incomplete) break;
        if (result == msocket::FrameSplitter::Result::Damaged) {
            if (allowInputLine(now, held))
                engine::log("connection %s: damaged frame header at byte %llu (length field %ld); closing (%ld more "
                            "damaged or flooding connections since the last such line)",
                            peer_.c_str(), static_cast<unsigned long long>(splitter_.frameOffset()),
                            splitter_.lengthField(), held);
            return failAfterTexts("damaged stream");
        }
        completedFrame = true;
        std::string_view payload = splitter_.payload();
        std::optional<std::vector<std::string>> envelope = msocket::parseEnvelope(payload.data(), payload.size());
        if (!envelope) {
            // The client never sends anything else: whatever sent this does not speak the protocol.
            if (allowInputLine(now, held))
                engine::log("connection %s: frame of %zu bytes is not an envelope; closing (%ld more damaged or "
                            "flooding connections since the last such line)",
                            peer_.c_str(), payload.size(), held);
            return failAfterTexts("not an envelope");
        }
        // All texts of one read share the same now, so the bucket refills once per read: with 20
        // tokens, a read of 50 texts passes 20 and drops 30.
        for (std::string& text : *envelope) {
            if (!allowRequest(now)) {
                if (droppedRequests_++ == 0 && allowInputLine(now, held))
                    engine::log("connection %s: request rate limit reached (%ld more damaged or flooding connections "
                                "since the last such line)",
                                peer_.c_str(), held);
                // Drops add up over the connection's life. With a burst of 20, the 201st dropped
                // request closes it.
                if (droppedRequests_ > limits_.requestBurst * 10) {
                    if (allowInputLine(now, held))
                        engine::log("connection %s closed: request flood (%ld more damaged or flooding connections "
                                    "since the last such line)",
                                    peer_.c_str(), held);
                    return failAfterTexts("request flood");
                }
                continue;
            }
            // The keep-alive needs nothing from the game: it is answered here, on this thread.
            if (text == "1") {
                // The ping has already paid a token above, so pings are rate limited too. The
                // reply skips the outbox and its lock because this already runs on the loop's
                // thread.
                pendingTexts_.push_back(PING_REPLY);
                loop_.wantsWrite(*this);
                continue;
            }
            texts.push_back(std::move(text));
        }
    }
    // The frame deadline runs from the start of the incomplete frame now held.
    if (splitter_.buffered() > 0 && (completedFrame || !heldPartFrame)) frameStartedAt_ = now;
    if (!texts.empty()) loop_.toGame(shared_from_this(), std::move(texts));
}

// Returns the reason to close, or null while all is in time. A timeout of zero switches its check
// off.
const char* Connection::overdue(Clock::time_point now) const {
    if (limits_.frameTimeout.count() > 0 && splitter_.buffered() > 0 && now - frameStartedAt_ > limits_.frameTimeout)
        return "frame not completed in time";
    if (limits_.loginTimeout.count() > 0 && !loggedIn_.load(std::memory_order_relaxed) &&
        now - openedAt_ > limits_.loginTimeout)
        return "no login in time";
    if (limits_.idleTimeout.count() > 0 && now - lastReadAt_ > limits_.idleTimeout) return "silent for too long";
    return nullptr;
}

// Keeps the order of the texts and makes a ping reply the last text of its run: A, ping, B is
// packed as [A, ping] and then [B].
std::vector<std::string> Connection::framesFor(const std::vector<std::string>& texts) {
    std::vector<std::string> frames;
    std::vector<std::string> run;
    auto packRun = [&] {
        for (std::string& frame : msocket::packServerFrames(run)) frames.push_back(std::move(frame));
        run.clear();
    };
    for (const std::string& text : texts) {
        run.push_back(text);
        if (isPingReply(text)) packRun();
    }
    if (!run.empty()) packRun();
    for (std::string& frame : frames) {
        if (frame.size() >= MIN_FRAME_SIZE) continue;
        // The client ignores members other than "r"; the padding only makes the frame long enough.
        std::string payload = frame.substr(msocket::SERVER_FRAME_HEADER_SIZE);
        // Inserted before the closing brace, so {"r":[]} becomes {"r":[],"p":"   "} with
        // MIN_FRAME_SIZE spaces, enough whatever the old length was. The frame is then encoded
        // anew because its payload has grown.
        payload.insert(payload.size() - 1, ",\"p\":\"" + std::string(MIN_FRAME_SIZE, ' ') + "\"");
        frame = msocket::encodeServerFrame(payload);
    }
    return frames;
}

namespace {
thread_local ReplyBatch* openBatch = nullptr;
}  // namespace

// Batches on a thread nest like a stack: each remembers the one around it and must end before it,
// on the same thread.
ReplyBatch::ReplyBatch() : outer_(openBatch) { openBatch = this; }

ReplyBatch::~ReplyBatch() {
    openBatch = outer_;
    for (std::shared_ptr<Connection>& connection : touched_) connection->handOverOutbox();
}

ReplyBatch* ReplyBatch::current() { return openBatch; }

void Connection::send(std::string messageText) {
    // Texts sent from the game loop wait in the outbox; the first one hands the connection to
    // its loop (at the end of the batch, when one is open), which takes the outbox once per pass.
    bool first = false;
    {
        std::lock_guard lock(outboxMutex_);
        // The loop may empty the outbox while a batch is still open. The flag then keeps the next
        // send from adding the connection to a batch a second time.
        first = outbox_.empty() && !awaitingBatchEnd_;
        outbox_.push_back(std::move(messageText));
        if (first && ReplyBatch::current()) awaitingBatchEnd_ = true;
    }
    if (!first) return;
    if (ReplyBatch* batch = ReplyBatch::current()) {
        batch->add(shared_from_this());
    } else {
        loop_.handOver(shared_from_this());
    }
}

// Clears the flag under the lock, so a later send either finds texts that are about to be handed
// over or hands the connection over itself.
void Connection::handOverOutbox() {
    {
        std::lock_guard lock(outboxMutex_);
        awaitingBatchEnd_ = false;
        if (outbox_.empty()) return;
    }
    loop_.handOver(shared_from_this());
}

// Leaves the outbox empty, which makes the next send hand the connection over again. Texts already
// pending, such as ping replies, stay ahead of the new ones.
void Connection::takeOutbox() {
    std::lock_guard lock(outboxMutex_);
    if (outbox_.empty()) return;
    if (pendingTexts_.empty()) {
        pendingTexts_.swap(outbox_);
    } else {
        for (std::string& text : outbox_) pendingTexts_.push_back(std::move(text));
        outbox_.clear();
    }
}

void Connection::flushPending() {
    if (closed_ || pendingTexts_.empty()) return;
    std::vector<std::string> texts;
    // Emptied before packing: if framesFor throws, these texts are dropped rather than tried again
    // on each pass, and the connection stays open.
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
        queued_.push_back(std::move(frame));
    }
    // queuedBytes_ includes the write in flight: with a limit of 1000, 700 bytes being written and
    // 400 new ones close the connection.
    if (queuedBytes_ > limits_.maxOutgoingBytes) {
        engine::log("connection %s: %zu bytes queued for a reader that does not read; closing", peer_.c_str(),
                    queuedBytes_);
        return fail("outgoing queue full");
    }
    // With a write in flight nothing is started here; its handler calls writeNext, which picks up
    // the new frames.
    if (writing_.empty()) writeNext();
}

// Call only with writing_ empty: two overlapping async_write calls on one socket could mix their
// bytes.
void Connection::writeNext() {
    if (queued_.empty()) {
        if (closeAfterWrite_) fail("closed by server");
        return;
    }
    // Everything queued goes out in one gathered write: one system call per pass, not per frame.
    writing_.swap(queued_);
    auto done = [self = shared_from_this()](const asio::error_code& error, size_t) {
        if (self->closed_) return;
        if (error) return self->fail(error.message());
        for (const std::string& frame : self->writing_) self->queuedBytes_ -= frame.size();
        self->writing_.clear();
        self->writeNext();
    };
    if (writing_.size() == 1) {
        asio::async_write(socket_, asio::buffer(writing_.front()), std::move(done));
        return;
    }
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(writing_.size());
    for (const std::string& frame : writing_) buffers.push_back(asio::buffer(frame));
    // Asio copies the list of buffers but not the bytes, so the strings in writing_ must stay
    // unchanged until done runs.
    asio::async_write(socket_, buffers, std::move(done));
}

// Texts sent before close are still written: the outbox is flushed first, and if a write is then
// in flight, writeNext ends the connection once the queue is empty.
void Connection::close() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        self->takeOutbox();
        self->flushPending();
        self->closeAfterWrite_ = true;
        if (self->writing_.empty()) self->fail("closed by server");
    });
}

// Unlike close, drops whatever is still queued.
void Connection::abort() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->fail("server stopping"); });
}

// The first reason wins and later calls do nothing. closed_ is set before the socket closes, so
// the handlers this cancels return at once.
void Connection::fail(const std::string& reason, bool logged) {
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // The frames of a write in flight stay until its handler has run: the kernel may still be
    // reading them.
    queued_.clear();
    pendingTexts_.clear();
    if (logged && reason != "closed by peer" && reason != "closed by server")
        engine::log("connection %s closed: %s", peer_.c_str(), reason.c_str());
    loop_.remove(shared_from_this());
}

}  // namespace server
