#include "data/Base64.h"

#include <array>
#include <cstdint>

namespace db {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 for alphabet characters, kSkip for whitespace, kStop for everything else.
constexpr uint8_t kSkip = 0xFE;
constexpr uint8_t kStop = 0xFF;

constexpr std::array<uint8_t, 256> makeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kStop;
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    for (char c : {' ', '\t', '\r', '\n'})
        table[static_cast<uint8_t>(c)] = kSkip;
    return table;
}

constexpr auto kDecode = makeDecodeTable();

} // namespace

std::string encodeBase64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (rest == 2)
            n |= uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void decodeBase64(std::string_view text, std::string& out)
{
    // Written through a pointer into a buffer sized for the longest result, then cut to length:
    // records are decoded by the hundred thousand, so no per-byte append.
    out.resize(text.size() / 4 * 3 + 3);
    char* write = out.data();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        uint8_t v = kDecode[static_cast<uint8_t>(c)];
        if (v >= kSkip) {
            if (v == kSkip)
                continue;
            break;
        }
        bits = (bits << 6) | v;
        if (++count == 4) {
            *write++ = static_cast<char>((bits >> 16) & 0xFF);
            *write++ = static_cast<char>((bits >> 8) & 0xFF);
            *write++ = static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // A final group of 2 or 3 characters carries 1 or 2 bytes; a lone character carries none.
    if (count == 2) {
        *write++ = static_cast<char>((bits >> 4) & 0xFF);
    } else if (count == 3) {
        *write++ = static_cast<char>((bits >> 10) & 0xFF);
        *write++ = static_cast<char>((bits >> 2) & 0xFF);
    }
    out.resize(static_cast<size_t>(write - out.data()));
}

std::string decodeBase64(std::string_view text)
{
    std::string out;
    decodeBase64(text, out);
    return out;
}

} // namespace db
