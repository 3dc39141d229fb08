/*
 * Converts bytes to Base64 text and back, three bytes to four characters. Decoding skips
 * whitespace, stops at the first other byte outside the alphabet and keeps what it has by then; a
 * separate flag tells whether the text was well formed. The string versions size their buffer and
 * hand the work to the pointer version, which does no bounds check on its output.
 */
#include "engine/base/Base64.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 for alphabet characters, kSkip for whitespace, kStop for everything else.
constexpr uint8_t kSkip = 0xFE;
// Both markers lie above 63 with kSkip the lower, so decode catches either with one comparison.
constexpr uint8_t kStop = 0xFF;

constexpr std::array<uint8_t, 256> makeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    // Entries start as kStop because a left-over 0 would read as the letter A.
    for (auto& entry : table)
        entry = kStop;
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    for (char c : {' ', '\t', '\r', '\n'})
        table[static_cast<uint8_t>(c)] = kSkip;
    return table;
}

constexpr auto kDecode = makeDecodeTable();

// After the first byte outside the alphabet: only "=" padding and whitespace may follow.
bool onlyPaddingFrom(std::string_view text, size_t at)
{
    if (text[at] != '=')
        return false;
    for (; at < text.size(); ++at)
        if (text[at] != '=' && kDecode[static_cast<uint8_t>(text[at])] != kSkip)
            return false;
    return true;
}

} // namespace

std::string Base64::encode(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to uint8_t keep bytes above 127 from being sign-extended over their
        // neighbours.
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    // One or two bytes are left, padded with zero bits: the single byte "M" (77) becomes "TQ==".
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

size_t Base64::decode(std::string_view text, char* out, bool* wellFormed)
{
    char* write = out;
    uint32_t bits = 0;
    int count = 0;
    size_t at = 0;
    for (; at < text.size(); ++at) {
        uint8_t v = kDecode[static_cast<uint8_t>(text[at])];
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
    // Two characters hold 12 bits, so the low 4 are dropped: "TQ" is 19 * 64 + 16 = 1232, and 1232
    // >> 4 = 77. Three characters hold 18 bits and lose 2.
    if (count == 2) {
        *write++ = static_cast<char>((bits >> 4) & 0xFF);
    } else if (count == 3) {
        *write++ = static_cast<char>((bits >> 10) & 0xFF);
        *write++ = static_cast<char>((bits >> 2) & 0xFF);
    }
    // A single left-over character has only 6 bits, too few for a byte. Padding may be absent, but
    // "TQ=A" fails because a letter follows it.
    if (wellFormed)
        *wellFormed = count != 1 && (at == text.size() || onlyPaddingFrom(text, at));
    return static_cast<size_t>(write - out);
}

bool Base64::decode(std::string_view text, std::string& out)
{
    // Makes room for the largest possible result, then cuts the string to the length written. On
    // false it still holds the bytes decoded so far.
    out.resize(maxDecodedSize(text.size()));
    bool wellFormed = false;
    out.resize(decode(text, out.data(), &wellFormed));
    return wellFormed;
}

std::string Base64::decode(std::string_view text)
{
    std::string out;
    decode(text, out);
    return out;
}

} // namespace engine
