#include "network/TCPSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

TCPSocket::TCPSocket() : CommunicatingSocket(SOCK_STREAM, IPPROTO_TCP) {}

TCPSocket::TCPSocket(const std::string& foreignAddress, unsigned short foreignPort)
    : CommunicatingSocket(SOCK_STREAM, IPPROTO_TCP) {
    // A throw here runs the base destructor, which closes the descriptor.
    connect(foreignAddress, foreignPort);
}

TCPSocket::TCPSocket(int descriptor) : CommunicatingSocket(descriptor) {}
