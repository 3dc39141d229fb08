// The client's receiving side of the wire format: bytes from each socket read in, response
// objects out, through the handler map of prototypes.
//
// The reader owns the bytes carried over between reads: a frame cut by a read boundary is kept
// and completed by the next read, so nothing is parsed from bytes not yet received. Each read is
// handled as one unit:
// - a read shorter than 30 bytes that completes no frame logs "Total bytes received < 30" and
//   prints its bytes from index 12 on; its bytes stay buffered as the start of the next frame;
// - a frame whose JSON does not parse ("ParseError") costs every other frame that begins in the
//   same read, whether complete now or completed by a later read; the framing stays in step;
// - a negative payload length, or one above the 10000-byte read buffer, is a damaged stream:
//   logged, and everything buffered is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "msocket/FrameEnvelope.h"
#include "msocket/FrameSplitter.h"
#include "msocket/IResponse.h"

namespace msocket {

class FrameReader {
public:
    // Gets each new response; the callee takes over its one reference.
    using Delivery = std::function<void(IResponse*)>;

    // The map keeps ownership of its prototypes and must outlive the reader.
    FrameReader(const std::map<int, IResponse*>& handlerMap, Delivery delivery);

    // One read's bytes (size ≥ 1; a read of 0 bytes is the peer closing, the caller's business).
    void feed(const char* data, size_t size);
    // Forgets carried-over bytes, for a new connection.
    void reset();

    // Sees every message text the reader takes up, in order, before it is parsed: exactly the
    // texts the client acts on (so not those after a ping reply in the same frame). The game
    // server's test client reads its messages this way.
    using TextObserver = std::function<void(const std::string& text)>;
    void setTextObserver(TextObserver observer) { textObserver_ = std::move(observer); }

    size_t buffered() const { return splitter_.buffered(); }

private:
    // One message text to a response; false when the rest of its frame is to be skipped.
    bool processText(std::string_view text);

    const std::map<int, IResponse*>& handlerMap_;
    Delivery delivery_;
    TextObserver textObserver_;
    FrameSplitter splitter_;
    EnvelopeReader envelope_;
    // Frames that begin before this stream position are dropped (after a "ParseError").
    uint64_t dropBefore_ = 0;
};

}  // namespace msocket
