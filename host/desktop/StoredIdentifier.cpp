/*
 * Finds or makes an identifier that outlives the process. loadOrCreate() reads the file, drops its
 * line end and asks isUsable(); a usable text is returned as it stands, an unusable file is
 * renamed out of the way, and then a prefix plus randomUuid() is stored in its place. The false
 * returns all come before id is assigned, so a refusal leaves the caller's value untouched.
 */
#include "StoredIdentifier.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace desktophost {

std::string StoredIdentifier::randomUuid() {
    std::random_device source;
    unsigned char bytes[16];
    // Each draw fills four bytes, lowest first: the word 0x11223344 gives 44, 33, 22, 11.
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        unsigned int word = source();
        for (size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool StoredIdentifier::isUsable(const std::string& text) {
    if (text.empty() || text.size() > 128)
        return false;
    // The bounds leave out the space (0x20) and, the byte being unsigned, everything from 0x7F up.
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

namespace {

// A free name next to `path` for a file kept aside: path + ".unusable", then ".unusable.2", ...
std::string asideName(const std::string& path) {
    std::error_code error;
    std::string name = path + ".unusable";
    for (int n = 2; std::filesystem::exists(name, error) && n < 1000; ++n)
        name = path + ".unusable." + std::to_string(n);
    return name;
}

}  // namespace

bool StoredIdentifier::loadOrCreate(const std::string& path, const std::string& prefix, std::string& id,
                                    std::string& error) {
    // symlink_status() does not follow a link, so a link whose target is gone counts as present
    // too and is not simply written through.
    std::error_code status;
    // Anything at the path counts as an identifier that exists, even one that cannot be read
    // (or whose folder cannot be looked into).
    if (std::filesystem::symlink_status(path, status).type() != std::filesystem::file_type::not_found) {
        if (std::filesystem::is_directory(path, status)) {
            error = path + " is a folder, not an identifier file; move it away to start";
            return false;
        }
        // An identifier is short: a few kB tell a garbled file well enough, whatever its size.
        std::string stored;
        FILE* file = std::fopen(path.c_str(), "rb");
        bool failed = file == nullptr;
        if (file != nullptr) {
            char piece[1024];
            size_t got = 0;
            // Reading ends once at least 4096 bytes are held, far more than the 128 isUsable()
            // allows.
            while (stored.size() < 4096 && (got = std::fread(piece, 1, sizeof piece, file)) > 0)
                stored.append(piece, got);
            failed = std::ferror(file) != 0;
            std::fclose(file);
        }
        if (failed) {
            error = "cannot read " + path + " (" + std::strerror(errno) +
                    "); the player's identity is in it, so nothing is changed: make it readable to start";
            return false;
        }
        // The identifier is written with a line feed after it, which must go before the test,
        // since isUsable() refuses control characters.
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
            stored.pop_back();
        if (isUsable(stored)) {
            id = stored;
            return true;
        }
        const std::string aside = asideName(path);
        // Has to come before the write at the end, which would otherwise replace the old content.
        std::filesystem::rename(path, aside, status);
        if (status) {
            error = path + " holds no usable identifier and cannot be kept aside as " + aside + " (" +
                    status.message() + "); nothing is changed";
            return false;
        }
        engine::log("desktop host: %s holds no usable identifier; kept aside as %s, making a new one", path.c_str(),
                    aside.c_str());
    }
    id = prefix + randomUuid();
    if (!engine::FileUtils::shared().writeStringToFile(id + "\n", path))
        engine::log("desktop host: cannot store %s; the identifier lasts for this run only", path.c_str());
    return true;
}

}  // namespace desktophost
