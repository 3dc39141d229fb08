#include "msocket/FrameFormat.h"

#include <stdexcept>

#include "network/ByteBuffer.h"

namespace msocket {

namespace {

// ByteBuffer stores least significant byte first; swapping gives the wire's big-endian order.
unsigned int swap32(unsigned int value) {
    return __builtin_bswap32(value);
}

unsigned short swap16(unsigned short value) {
    return static_cast<unsigned short>((value >> 8) | (value << 8));
}

// The client's header from its count on (what the server sends), then the payload.
void writeHeaderTail(ByteBuffer& frame, std::string_view payload) {
    frame.putInt(swap32(static_cast<unsigned int>(payload.size() + 8)));
    frame.putShort(1024);  // the type-name length 4, as it lands on the wire: 00 04
    frame.putBytes(reinterpret_cast<const unsigned char*>("json"), 4);
    frame.putShort(swap16(static_cast<unsigned short>(payload.size())));
    frame.putBytes(reinterpret_cast<const unsigned char*>(payload.data()), static_cast<unsigned>(payload.size()));
}

std::string toString(const ByteBuffer& frame) {
    return std::string(reinterpret_cast<const char*>(frame.data()), frame.size());
}

}  // namespace

std::string encodeClientFrame(std::string_view payload) {
    if (payload.size() > MAX_FRAME_PAYLOAD) {
        throw std::length_error("frame payload longer than 65535 bytes");
    }
    ByteBuffer frame(4096);
    frame.put(static_cast<unsigned char>(0x01));
    writeHeaderTail(frame, payload);
    return toString(frame);
}

std::string encodeServerFrame(std::string_view payload) {
    if (payload.size() + SERVER_FRAME_HEADER_SIZE > MAX_SERVER_FRAME_SIZE) {
        throw std::length_error("server frame longer than the client's 10000-byte read buffer");
    }
    ByteBuffer frame(static_cast<unsigned>(payload.size() + SERVER_FRAME_HEADER_SIZE));
    writeHeaderTail(frame, payload);
    return toString(frame);
}

}  // namespace msocket
