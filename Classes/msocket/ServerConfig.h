// Where the game server is: an IPv4 address or host name and a TCP port. Read from the
// "server.cfg" resource (key=value lines: host, port), then overridden by the environment
// variables QUORVANTA_SERVER_HOST and QUORVANTA_SERVER_PORT.
#pragma once

#include <string>

namespace msocket {

struct ServerConfig {
    static constexpr char FILE_NAME[] = "server.cfg";
    static constexpr char HOST_VARIABLE[] = "QUORVANTA_SERVER_HOST";
    static constexpr char PORT_VARIABLE[] = "QUORVANTA_SERVER_PORT";
    static constexpr char DEFAULT_HOST[] = "127.0.0.1";
    static constexpr unsigned short DEFAULT_PORT = 6868;

    std::string host = DEFAULT_HOST;
    unsigned short port = DEFAULT_PORT;

    // The resource file found through the file search paths (defaults when there is none),
    // then the environment.
    static ServerConfig load();

    // Applies the key=value lines of a configuration text. Blank lines and lines starting with
    // '#' are skipped; an unknown key, a line without '=', an empty host or a port outside
    // 1..65535 is logged and leaves the value as it was. origin names the text in log lines.
    void applyText(const std::string& text, const std::string& origin);
    // Applies the two environment variables when they are set and valid.
    void applyEnvironment();

    // A port text as a number in 1..65535, or 0 when it is not one.
    static unsigned short parsePort(const std::string& text);
};

}  // namespace msocket
