/*
 * Provides identifiers that stay the same from run to run: loadOrCreate() returns the one kept in
 * a file, or makes a random UUID and stores it. isUsable() judges the stored text, so an empty or
 * damaged file leads to a new identifier.
 */
#include "StoredIdentifier.h"

#include <cstdio>
#include <random>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace desktophost {

std::string StoredIdentifier::randomUuid() {
    std::random_device source;
    unsigned char bytes[16];
    // Each word fills four bytes, lowest first: 0x11223344 gives 44, 33, 22, 11.
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        unsigned int word = source();
        for (size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    // For example 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF; the other 122 bits stay
    // random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // Room for 32 hex digits, 4 hyphens and the closing zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Accepts 1 to 128 visible ASCII characters; spaces, control characters and bytes from 0x7F up are
// refused.
bool StoredIdentifier::isUsable(const std::string& text) {
    if (text.empty() || text.size() > 128)
        return false;
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

std::string StoredIdentifier::loadOrCreate(const std::string& path, const std::string& prefix) {
    engine::FileUtils& files = engine::FileUtils::shared();
    if (files.isFileExist(path)) {
        std::string stored = files.getStringFromFile(path);
        // Takes off the newline written below, which isUsable() would refuse.
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
            stored.pop_back();
        if (isUsable(stored))
            return stored;
        engine::log("desktop host: %s holds no usable identifier, making a new one", path.c_str());
    }
    // The prefix goes on new identifiers only; a stored one is returned without a check for it.
    // With "desktop-" the result has 8 + 36 = 44 characters.
    std::string made = prefix + randomUuid();
    if (!files.writeStringToFile(made + "\n", path))
        engine::log("desktop host: cannot store %s; the identifier lasts for this run only", path.c_str());
    return made;
}

}  // namespace desktophost
