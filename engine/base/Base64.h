// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks): the records of a question
// file and the invited friends' names of a reward request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class Base64 {
public:
    static std::string encode(std::string_view bytes);

    // Whitespace is skipped (question files may wrap their records) and decoding stops at the
    // first "=" or at any other byte outside the alphabet, so a damaged record yields what
    // precedes the damage instead of garbage. A final group of two or three characters carries
    // one or two bytes, with or without its padding; a lone final character carries none.
    static std::string decode(std::string_view text);

    // As above, into `out` (replaced), so that a caller decoding many records reuses one
    // buffer. Returns whether the whole text was Base64: alphabet and whitespace only, followed
    // at most by "=" padding, and no lone final character. Callers that must refuse damaged
    // input (rather than use its readable part) check this.
    static bool decode(std::string_view text, std::string& out);

    // The raw form of decode for callers that decode straight into their own storage: writes
    // at most maxDecodedSize(text.size()) bytes to `out` and returns how many it wrote.
    static size_t decode(std::string_view text, char* out, bool* wellFormed = nullptr);
    static constexpr size_t maxDecodedSize(size_t textSize) { return (textSize + 3) / 4 * 3; }
};

} // namespace engine
