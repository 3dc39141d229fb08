// Tokens and passwords of the sandbox: random tokens from the system's generator, tokens kept
// only as their SHA-256, passwords as salted PBKDF2, and comparisons in constant time.
#pragma once

#include <string>

namespace sandbox {

// `bytes` random bytes as lower-case hex; throws when the system has no random source.
std::string randomHex(size_t bytes);
std::string sha256Hex(const std::string& text);
std::string passwordHash(const std::string& password, const std::string& salt);
bool sameText(const std::string& a, const std::string& b);

}  // namespace sandbox
