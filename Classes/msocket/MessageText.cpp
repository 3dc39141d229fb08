/*
 * Cuts message texts into pieces, reads numbers from them and writes them back. The readers accept
 * incomplete input: a missing piece reads as an empty text and a text without digits as 0, so
 * callers can read a short message without checking its length first.
 */
#include "msocket/MessageText.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace msocket {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    // One allocation for the list: a count of the separators bounds the pieces.
    pieces.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    size_t start = 0;
    // A separator at the very end leaves start equal to the size, which ends the loop: with ',' as
    // separator "a,,b," gives "a", "" and "b".
    while (start < text.size()) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A found piece is returned by reference and lives only as long as the vector, so do not keep the
// result of a call on a temporary list.
const std::string& pieceAt(const std::vector<std::string>& pieces, size_t index) {
    static const std::string empty;
    return index < pieces.size() ? pieces[index] : empty;
}

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t parseSaturated(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is 2147483648, one above INT32_MAX, so that "-2147483648" still reaches
        // INT32_MIN exactly while "99999999999" ends as INT32_MAX.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            value = static_cast<int64_t>(INT32_MAX) + 1;  // keep going to consume digits, stay bounded
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

int toInt(std::string_view text) {
    return parseSaturated(text);
}

// Stays within 32 bits even where long is wider.
long toLong(std::string_view text) {
    return parseSaturated(text);
}

// Goes by the number, not the text: "01" and "1x" are true, "2" and "" are false.
bool toFlag(std::string_view text) {
    return toInt(text) == 1;
}

std::string join(const std::vector<std::string>& fields, char separator) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text.push_back(separator);
        }
        text += fields[i];
    }
    return text;
}

std::string escapeUserText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes;
        // the cast keeps UTF-8 text whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            safe.push_back('\\');
            safe.push_back(c);
        } else if (byte < 0x20 && (byte < 0x01 || byte > 0x04)) {
            continue;
        } else {
            safe.push_back(c);
        }
    }
    return safe;
}

}  // namespace msocket
