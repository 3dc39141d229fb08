// The proof that a ReconnectionRequest comes from the client that logged in: a random text handed
// out with the login reply and kept only in memory, compared without leaking its content through
// timing.
#pragma once

#include <string>

namespace server {

// 32 hexadecimal digits from the kernel's random source.
std::string newResumeSecret();
// True when both texts are equal; the time taken depends only on their lengths.
bool sameSecret(const std::string& expected, const std::string& offered);

}  // namespace server
