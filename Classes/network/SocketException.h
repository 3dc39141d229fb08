// The one error the socket layer raises: a fixed message, optionally followed by the system's
// description of the current error number. The socket controller catches it and logs what().
#pragma once

#include <stdexcept>
#include <string>

class SocketException : public std::exception {
public:
    SocketException(const std::string& message, bool includeSystemMessage = false);

    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};
