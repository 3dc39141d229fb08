// How large each kind of downloaded content may be, in bytes. A download over its limit is cut
// off as it arrives; a kept file over it is not read. Our own files are far smaller: the
// question files a few hundred kB, the language list and the texts a few kB.
#pragma once

#include <cstddef>
#include <string>

namespace contentlimits {

constexpr size_t LANGUAGE_LIST_MAX_BYTES = 1u << 20;  // "lang.pack"
constexpr size_t QUESTION_FILE_MAX_BYTES = 32u << 20; // N.db
constexpr size_t LOCALIZED_TEXT_MAX_BYTES = 4u << 20; // N.localized
constexpr size_t CHAT_LIST_MAX_BYTES = 1u << 20;      // N.plist
constexpr size_t PICTURE_MAX_BYTES = 8u << 20;        // flags, profile and friends' pictures
constexpr size_t OTHER_MAX_BYTES = 4u << 20;
constexpr size_t SOCIAL_REPLY_MAX_BYTES = 4u << 20;   // the social network's replies
constexpr size_t STORE_REPLY_MAX_BYTES = 1u << 20;    // the store's replies

// The limit of a downloaded file by its name ("lang.pack", "7.db", ...); pictures by kind.
inline size_t maxBytesFor(const std::string& fileName, bool picture) {
    auto endsWith = [&](const char* suffix) {
        const std::string tail(suffix);
        return fileName.size() >= tail.size() && fileName.compare(fileName.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (picture)
        return PICTURE_MAX_BYTES;
    if (fileName == "lang.pack")
        return LANGUAGE_LIST_MAX_BYTES;
    if (endsWith(".db"))
        return QUESTION_FILE_MAX_BYTES;
    if (endsWith(".localized"))
        return LOCALIZED_TEXT_MAX_BYTES;
    if (endsWith(".plist"))
        return CHAT_LIST_MAX_BYTES;
    return OTHER_MAX_BYTES;
}

}  // namespace contentlimits
