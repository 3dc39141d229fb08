// Cuts a byte stream into frames of either header layout, carrying an incomplete frame over to
// the next append, so no frame is ever taken from bytes that have not arrived. The game server
// reads the client's frames with it; the client's FrameReader reads the server's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "msocket/FrameFormat.h"

namespace msocket {

class FrameSplitter {
public:
    enum class Result {
        Frame,       // payload() and frameOffset() describe the next frame
        Incomplete,  // more bytes are needed; what is held stays buffered
        Damaged,     // the header cannot start a frame: the caller logs and calls clear()
    };

    // maxPayload: the longest payload taken as sound; longer lengths mean a damaged stream.
    FrameSplitter(FrameLayout layout, size_t maxPayload);

    void append(const char* data, size_t size);
    Result next();
    // Drops everything buffered (after a damaged stream or a new connection).
    void clear();

    // Valid after next() returned Frame, until the next call to append() or next().
    std::string_view payload() const { return payload_; }
    // Stream position of the last frame examined (Frame or Damaged).
    uint64_t frameOffset() const { return frameOffset_; }
    // The length field of the last frame examined, as the layout reads it.
    long lengthField() const { return lengthField_; }
    // Stream position of the first byte not yet taken.
    uint64_t position() const { return consumed_; }
    size_t buffered() const { return buffer_.size() - start_; }

private:
    FrameLayout layout_;
    size_t maxPayload_;
    std::string buffer_;
    size_t start_ = 0;
    uint64_t consumed_ = 0;
    uint64_t frameOffset_ = 0;
    long lengthField_ = 0;
    std::string_view payload_;
};

}  // namespace msocket
