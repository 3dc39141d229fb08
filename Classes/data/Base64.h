#pragma once

// Standard-alphabet Base64, the encoding of every record in a question file.

#include <string>
#include <string_view>

namespace db {

// Encodes bytes with "=" padding.
std::string encodeBase64(std::string_view bytes);

// Decodes the standard alphabet; whitespace is skipped and decoding stops at the first "="
// or at any other character outside the alphabet, so a damaged record yields what precedes
// the damage instead of garbage.
std::string decodeBase64(std::string_view text);

// Decodes into `out` (cleared first) so that a caller decoding many records reuses one buffer.
void decodeBase64(std::string_view text, std::string& out);

} // namespace db
