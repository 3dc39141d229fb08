/*
 * Owns one IPv4 descriptor from construction until the destructor closes it, and offers the steps
 * common to all sockets: name lookup, local binding, timeouts and service ports. fillAddr prepares
 * the address for binding here and can serve derived classes for connecting. Failed lookups, binds
 * and address queries throw SocketException.
 */
#include "network/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "network/SocketException.h"

// A throw here skips the destructor, which is fine as there is no descriptor to close yet.
Socket::Socket(int type, int protocol) {
    sockDesc = ::socket(AF_INET, type, protocol);
    if (sockDesc < 0) {
        throw SocketException("Socket creation failed (socket())", true);
    }
}

// Takes the descriptor over: the destructor closes it, so the caller must not close it too.
Socket::Socket(int descriptor) : sockDesc(descriptor) {}

Socket::~Socket() {
    if (sockDesc >= 0) {
        ::close(sockDesc);
    }
}

void Socket::fillAddr(const std::string& address, unsigned short port, sockaddr_in& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;

    // getaddrinfo is the thread-safe lookup; limited to IPv4, its first answer plays the part of
    // the first address of a host entry.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    // Blocks during the lookup. No service is passed, so the port in the result is not used and is
    // set from the argument below.
    if (::getaddrinfo(address.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        throw SocketException("Failed to resolve name (gethostbyname())");
    }
    // The address is copied out before the list that holds it is freed.
    addr.sin_addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    ::freeaddrinfo(result);
    addr.sin_port = htons(port);
}

std::string Socket::getLocalAddress() {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getsockname(sockDesc, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        throw SocketException("Fetch of local address failed (getsockname())", true);
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
    return text;
}

// After binding to port 0 this tells which port the system picked.
unsigned short Socket::getLocalPort() {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getsockname(sockDesc, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        throw SocketException("Fetch of local port failed (getsockname())", true);
    }
    return ntohs(addr.sin_port);
}

// Binds on all local interfaces. This has to come before connect, which otherwise picks a port
// itself.
void Socket::setLocalPort(unsigned short localPort) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(localPort);
    if (::bind(sockDesc, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0) {
        throw SocketException("Set of local port failed (bind())", true);
    }
}

// The address is resolved first, so an unknown name throws before bind is tried.
void Socket::setLocalAddressAndPort(const std::string& localAddress, unsigned short localPort) {
    sockaddr_in addr{};
    fillAddr(localAddress, localPort, addr);
    if (::bind(sockDesc, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0) {
        throw SocketException("Set of local address and port failed (bind())", true);
    }
}

// option selects the direction, SO_RCVTIMEO or SO_SNDTIMEO; 0 seconds means waiting without limit.
void Socket::setSocketTimeOut(int option, int seconds) {
    timeval tv{};
    tv.tv_sec = seconds;
    tv.tv_usec = 0;
    ::setsockopt(sockDesc, SOL_SOCKET, option, &tv, sizeof(tv));
}

void Socket::cleanUp() {}

unsigned short Socket::resolveService(const std::string& service, const std::string& protocol) {
    servent entry{};
    servent* found = nullptr;
    // Holds the strings that entry points to; only the port number leaves the function, so stack
    // storage is enough.
    char scratch[1024];
    if (::getservbyname_r(service.c_str(), protocol.c_str(), &entry, scratch, sizeof(scratch), &found) == 0 &&
        found != nullptr) {
        return ntohs(static_cast<uint16_t>(found->s_port));
    }
    // Lets callers pass a number instead of a name: "8080" gives 8080 when no such service is
    // listed, and text without leading digits gives 0.
    return static_cast<unsigned short>(std::atoi(service.c_str()));
}
