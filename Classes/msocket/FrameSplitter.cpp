/*
 * Keeps unread stream bytes in one string and hands out payloads as views into it. The caller
 * appends, then calls next() until it stops returning Frame; start_ marks the first unread byte in
 * the buffer, while consumed_ marks the same byte in the whole stream.
 */
#include "msocket/FrameSplitter.h"

#include <cstring>

namespace msocket {

namespace {

unsigned readU16(const unsigned char* bytes) {
    return (static_cast<unsigned>(bytes[0]) << 8) | bytes[1];
}

uint32_t readU32(const unsigned char* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

}  // namespace

FrameSplitter::FrameSplitter(FrameLayout layout, size_t maxPayload) : layout_(layout), maxPayload_(maxPayload) {}

void FrameSplitter::append(const char* data, size_t size) {
    // The old view would dangle once the buffer is shifted or reallocated below.
    payload_ = {};
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 0 && start_ >= buffer_.size() / 2) {
        // Compact once the consumed part dominates, so a long stream keeps a small buffer.
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

FrameSplitter::Result FrameSplitter::next() {
    payload_ = {};
    const size_t held = buffer_.size() - start_;
    if (held < layout_.headerSize) {
        return Result::Incomplete;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
    const unsigned raw = readU16(header + layout_.lengthOffset);
    // The bytes 0x80 0x00 give -32768 in a signed layout, which fails the check below, and 32768
    // in an unsigned one.
    lengthField_ = layout_.signedLength ? static_cast<int16_t>(raw) : static_cast<long>(raw);
    frameOffset_ = consumed_;

    bool sound = lengthField_ >= 0 && static_cast<size_t>(lengthField_) <= maxPayload_;
    if (sound && layout_.hasLeadByte) {
        sound = header[0] == 0x01 && readU32(header + 1) == raw + 8u && header[5] == 0x00 && header[6] == 0x04 &&
                std::memcmp(header + 7, "json", 4) == 0;
    }
    if (!sound) {
        return Result::Damaged;
    }
    const size_t length = static_cast<size_t>(lengthField_);
    // start_ has not moved, so the next call examines this header again with more bytes behind it.
    if (held < layout_.headerSize + length) {
        return Result::Incomplete;
    }
    payload_ = std::string_view(buffer_.data() + start_ + layout_.headerSize, length);
    start_ += layout_.headerSize + length;
    consumed_ += layout_.headerSize + length;
    return Result::Frame;
}

void FrameSplitter::clear() {
    // Dropped bytes still count as consumed, so stream positions keep rising and later frames
    // cannot repeat an earlier offset.
    consumed_ += buffer_.size() - start_;
    buffer_.clear();
    start_ = 0;
    payload_ = {};
}

}  // namespace msocket
