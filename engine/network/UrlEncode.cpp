/*
 * Escapes a text byte by byte, so a multi-byte UTF-8 character becomes several %XX groups.
 */
#include "engine/network/UrlEncode.h"

#include <cctype>

namespace engine {

std::string urlEncode(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, because a negative char would break both isalnum() and the digit index.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // '/' is 0x2F: digits[2] and digits[15] give "%2F".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace engine
