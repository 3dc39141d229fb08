// An identifier made once and kept in a file of the writable directory, so that it survives
// restarts: the desktop's device identifier and its push registration token.
#pragma once

#include <string>

namespace desktophost {

class StoredIdentifier {
public:
    // A random version-4 UUID in its usual text form.
    static std::string randomUuid();

    // The identifier stored at `path`, or a new one (prefix + random UUID) written there. A file
    // that holds no usable identifier is replaced; when the new one cannot be written it is
    // still returned (and logged), and lasts for this run only.
    static std::string loadOrCreate(const std::string& path, const std::string& prefix = "");

    // Whether a stored text is kept as an identifier: 1 to 128 printable ASCII characters.
    static bool isUsable(const std::string& text);
};

}  // namespace desktophost
