// An identifier made once and kept in a file of the writable directory, so that it survives
// restarts: the desktop's device identifier and its push registration token.
#pragma once

#include <string>

namespace desktophost {

class StoredIdentifier {
public:
    // A random version-4 UUID in its usual text form.
    static std::string randomUuid();

    // The identifier stored at `path`, or a new one (prefix + random UUID) written there when
    // there is none. An identifier that exists is never overwritten: a file that holds no usable
    // identifier is first kept aside (path + ".unusable", numbered when that is taken), and a
    // file that cannot be read at all (or cannot be kept aside) gives false with `error` saying
    // what is wrong, so that the caller stops. When the new one cannot be written it is still
    // given (and logged), and lasts for this run only.
    static bool loadOrCreate(const std::string& path, const std::string& prefix, std::string& id, std::string& error);

    // Whether a stored text is kept as an identifier: 1 to 128 printable ASCII characters.
    static bool isUsable(const std::string& text);
};

}  // namespace desktophost
