/*
 * Wraps the calls of a connected IPv4 socket and turns their failures into SocketException. A
 * socket made from a type and protocol has to be connected before data can flow; one made from a
 * descriptor uses it as it stands. send loops until the block is out, while recv returns whatever
 * one read delivers, so callers that need a full frame must loop themselves.
 */
#include "network/CommunicatingSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "network/SocketException.h"

CommunicatingSocket::CommunicatingSocket(int type, int protocol) : Socket(type, protocol) {}

CommunicatingSocket::CommunicatingSocket(int descriptor) : Socket(descriptor) {}

void CommunicatingSocket::connect(const std::string& foreignAddress, unsigned short foreignPort) {
    sockaddr_in destAddr{};
    fillAddr(foreignAddress, foreignPort, destAddr);
    int result;
    do {
        result = ::connect(sockDesc, reinterpret_cast<sockaddr*>(&destAddr), sizeof(destAddr));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        throw SocketException("Connect failed (connect())", true);
    }
    int type = 0;
    socklen_t len = sizeof(type);
    // The type is asked of the kernel because the object does not keep it; other socket types skip
    // the TCP option.
    if (::getsockopt(sockDesc, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM) {
        const int on = 1;
        ::setsockopt(sockDesc, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
}

void CommunicatingSocket::send(const void* buffer, int bufferLen) {
    // A blocking socket normally takes the whole block at once; the loop covers the partial
    // writes a signal can cause, so a frame is never cut short on the wire.
    if (bufferLen < 0) {
        errno = EINVAL;  // a negative length would become a huge size_t
        throw SocketException("Send failed (send())", true);
    }
    const char* bytes = static_cast<const char*>(buffer);
    int left = bufferLen;
    while (left > 0) {
        // If 60 of 100 bytes are taken, the next round starts 60 bytes further with 40 left.
        const ssize_t sent = ::send(sockDesc, bytes, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (sent < 0) {
            // Interrupted before anything was sent, so the same range is tried again without
            // moving the pointer.
            if (errno == EINTR) {
                continue;
            }
            throw SocketException("Send failed (send())", true);
        }
        bytes += sent;
        left -= static_cast<int>(sent);
    }
}

int CommunicatingSocket::recv(void* buffer, int bufferLen) {
    if (bufferLen < 0) {
        errno = EINVAL;  // a negative length would let the kernel write past the buffer
        throw SocketException("Received failed (recv())", true);
    }
    ssize_t received;
    do {
        received = ::recv(sockDesc, buffer, static_cast<size_t>(bufferLen), 0);
    } while (received < 0 && errno == EINTR);
    // A receive timeout set on the socket also ends here, since its errno is not EINTR.
    if (received < 0) {
        throw SocketException("Received failed (recv())", true);
    }
    // May be less than bufferLen. On a stream a bufferLen of 0 also gives 0, which looks like a
    // closed peer.
    return static_cast<int>(received);
}

// Asks the kernel for the peer, so it throws while the socket is not connected.
std::string CommunicatingSocket::getForeignAddress() {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getpeername(sockDesc, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        throw SocketException("Fetch of foreign address failed (getpeername())", true);
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
    return text;
}

unsigned short CommunicatingSocket::getForeignPort() {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getpeername(sockDesc, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        throw SocketException("Fetch of foreign port failed (getpeername())", true);
    }
    // Ports are held in network order: 8080 is stored as bytes 1F 90, which a little-endian
    // machine would read as 0x901F without the swap.
    return ntohs(addr.sin_port);
}

// The result is ignored, so a repeated call or one without a connection passes quietly. The
// leading :: picks the system call; without it the name would find this method.
void CommunicatingSocket::shutdown() {
    ::shutdown(sockDesc, SHUT_RDWR);
}
