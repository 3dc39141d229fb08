// The binary frame around every JSON envelope on the game connection, shared by the client,
// the game server and the test servers. All integers are big-endian.
//
// Client to server, 13-byte header: 0x01, a 32-bit count of the bytes after it (payload + 8),
// the 16-bit number 4, the characters "json", the 16-bit payload length, then the payload.
// Server to client, 12-byte header: the client's header without its first byte; the client
// examines only the length at offset 10, read as a signed 16-bit number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace msocket {

struct FrameLayout {
    size_t headerSize;
    size_t lengthOffset;
    // The client reads the server's length as signed, so 0x8000 and above mean a damaged stream.
    bool signedLength;
    // The fixed header bytes (0x01, count, 4, "json") are present and can be checked.
    bool hasLeadByte;
};

inline constexpr FrameLayout CLIENT_FRAME_LAYOUT{13, 11, false, true};
inline constexpr FrameLayout SERVER_FRAME_LAYOUT{12, 10, true, false};

inline constexpr size_t CLIENT_FRAME_HEADER_SIZE = 13;
inline constexpr size_t CLIENT_FRAME_COUNT_OFFSET = 1;
inline constexpr size_t CLIENT_FRAME_LENGTH_OFFSET = 11;
inline constexpr size_t SERVER_FRAME_HEADER_SIZE = 12;
inline constexpr size_t SERVER_FRAME_LENGTH_OFFSET = 10;

// The largest payload the 16-bit length field can describe.
inline constexpr size_t MAX_FRAME_PAYLOAD = 65535;
// The client's fixed read buffer; a server frame, header included, never exceeds it.
inline constexpr size_t RECEIVE_BUFFER_SIZE = 10000;
inline constexpr size_t MAX_SERVER_FRAME_SIZE = RECEIVE_BUFFER_SIZE;

// A whole client frame around payload. Throws std::length_error beyond MAX_FRAME_PAYLOAD.
std::string encodeClientFrame(std::string_view payload);
// A whole server frame around payload. Throws std::length_error when the frame would exceed
// MAX_SERVER_FRAME_SIZE, which the client could not read.
std::string encodeServerFrame(std::string_view payload);

}  // namespace msocket
