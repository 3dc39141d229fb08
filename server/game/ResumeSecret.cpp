/*
 * Draws 16 random bytes and writes each as two hex digits, high half first; an offered secret is
 * later compared over its whole length.
 */
#include "server/game/ResumeSecret.h"

#include <sys/random.h>

#include <cstdint>
#include <stdexcept>

namespace server {

std::string newResumeSecret() {
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0) throw std::runtime_error("no random source for the resumption secret");
        filled += static_cast<size_t>(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string secret;
    for (uint8_t b : bytes) {
        secret += digits[b >> 4];
        secret += digits[b & 15];
    }
    return secret;
}

bool sameSecret(const std::string& expected, const std::string& offered) {
    // An empty expected secret matches nothing, not even an empty offer.
    if (expected.empty() || expected.size() != offered.size()) return false;
    // Differences accumulate instead of ending the loop; volatile keeps the compiler from adding
    // an early exit.
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference = difference | static_cast<unsigned char>(expected[i] ^ offered[i]);
    return difference == 0;
}

}  // namespace server
