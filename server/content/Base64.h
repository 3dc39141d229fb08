// Standard Base64 (RFC 4648 alphabet, "=" padding), as the question files and the invited
// friends' names use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

std::string base64Encode(std::string_view bytes);
// Ignores white space (question files wrap their records); nullopt on any other stray byte.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace server
