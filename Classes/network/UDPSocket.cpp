/*
 * Sends and receives single datagrams, each with its own peer address, over the descriptor held by
 * the base class. The constructors differ in the local address they bind, if any, and each ends by
 * allowing broadcast.
 */
#include "network/UDPSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "network/SocketException.h"

UDPSocket::UDPSocket() : CommunicatingSocket(SOCK_DGRAM, IPPROTO_UDP) {
    setBroadcast();
}

UDPSocket::UDPSocket(unsigned short localPort) : CommunicatingSocket(SOCK_DGRAM, IPPROTO_UDP) {
    setLocalPort(localPort);
    setBroadcast();
}

UDPSocket::UDPSocket(const std::string& localAddress, unsigned short localPort)
    : CommunicatingSocket(SOCK_DGRAM, IPPROTO_UDP) {
    setLocalAddressAndPort(localAddress, localPort);
    setBroadcast();
}

// Without SO_BROADCAST the system refuses a send to a broadcast address.
void UDPSocket::setBroadcast() {
    const int on = 1;
    ::setsockopt(sockDesc, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
}

void UDPSocket::disconnect() {
    sockaddr_in nullAddr{};
    // Connecting a datagram socket to AF_UNSPEC dissolves its peer association. Some systems do so
    // and still report EAFNOSUPPORT, so that error counts as success.
    nullAddr.sin_family = AF_UNSPEC;
    if (::connect(sockDesc, reinterpret_cast<sockaddr*>(&nullAddr), sizeof(nullAddr)) < 0 && errno != EAFNOSUPPORT) {
        throw SocketException("Disconnect failed (connect())", true);
    }
}

void UDPSocket::sendTo(const void* buffer, int bufferLen, const std::string& foreignAddress, unsigned short foreignPort) {
    sockaddr_in destAddr{};
    // Runs on each call, so a host name is looked up again for every datagram.
    fillAddr(foreignAddress, foreignPort, destAddr);
    const ssize_t sent = ::sendto(sockDesc, buffer, static_cast<size_t>(bufferLen), MSG_NOSIGNAL,
                                  reinterpret_cast<sockaddr*>(&destAddr), sizeof(destAddr));
    if (sent != bufferLen) {
        throw SocketException("Send failed (sendto())", true);
    }
}

int UDPSocket::recvFrom(void* buffer, int bufferLen, std::string& sourceAddress, unsigned short& sourcePort) {
    sockaddr_in clntAddr{};
    socklen_t addrLen = sizeof(clntAddr);
    const ssize_t received = ::recvfrom(sockDesc, buffer, static_cast<size_t>(bufferLen), 0,
                                        reinterpret_cast<sockaddr*>(&clntAddr), &addrLen);
    // Zero is a valid result, an empty datagram, so only negative values are errors. A datagram
    // longer than bufferLen is cut to it and the rest is lost.
    if (received < 0) {
        throw SocketException("Receive failed (recvfrom())", true);
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &clntAddr.sin_addr, text, sizeof(text));
    sourceAddress = text;
    sourcePort = ntohs(clntAddr.sin_port);
    return static_cast<int>(received);
}

void UDPSocket::setMulticastTTL(unsigned char) {}
void UDPSocket::joinGroup(const std::string&) {}
void UDPSocket::leaveGroup(const std::string&) {}
