#include "network/SocketException.h"

#include <cerrno>
#include <system_error>

SocketException::SocketException(const std::string& message, bool includeSystemMessage) : text(message) {
    if (includeSystemMessage) {
        // Read errno first: building the text must not replace the error being reported.
        const int error = errno;
        text += ": ";
        text += std::generic_category().message(error);
    }
}
