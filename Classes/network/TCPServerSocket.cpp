/*
 * Turns a fresh stream socket into a listener and hands out its connections. Both constructors
 * bind first and listen second; a throw in either step runs the base destructor, which closes the
 * descriptor.
 */
#include "network/TCPServerSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "network/SocketException.h"
#include "network/TCPSocket.h"

TCPServerSocket::TCPServerSocket(unsigned short localPort, int queueLen) : Socket(SOCK_STREAM, IPPROTO_TCP) {
    setLocalPort(localPort);
    setListen(queueLen);
}

TCPServerSocket::TCPServerSocket(const std::string& localAddress, unsigned short localPort, int queueLen)
    : Socket(SOCK_STREAM, IPPROTO_TCP) {
    setLocalAddressAndPort(localAddress, localPort);
    setListen(queueLen);
}

TCPSocket* TCPServerSocket::accept() {
    int descriptor;
    // A signal can interrupt the wait with EINTR before a connection arrives; that is retried,
    // while other errors are thrown.
    do {
        descriptor = ::accept(sockDesc, nullptr, nullptr);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        throw SocketException("Accept failed (accept())", true);
    }
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return new TCPSocket(descriptor);
}

void TCPServerSocket::setListen(int queueLen) {
    if (::listen(sockDesc, queueLen) < 0) {
        throw SocketException("Set listening socket failed (listen())", true);
    }
}
