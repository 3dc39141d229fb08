// A socket that talks to one peer: connect, send, receive and the peer's address.
#pragma once

#include <string>

#include "network/Socket.h"

class CommunicatingSocket : public Socket {
public:
    // Resolves the address, then connects; stream sockets also get TCP_NODELAY, because a duel
    // is scored by the second and small frames must not wait for more data.
    void connect(const std::string& foreignAddress, unsigned short foreignPort);
    // Writes the whole block. MSG_NOSIGNAL: a vanished peer raises SocketException, not SIGPIPE.
    void send(const void* buffer, int bufferLen);
    // One blocking read; the number of bytes received, 0 when the peer has closed.
    int recv(void* buffer, int bufferLen);

    std::string getForeignAddress();
    unsigned short getForeignPort();

    // Shuts both directions down without closing the descriptor, so a thread blocked in recv
    // wakes up (with 0) before the owner deletes the socket. Safe to call more than once.
    void shutdown();

protected:
    CommunicatingSocket(int type, int protocol);
    explicit CommunicatingSocket(int descriptor);
};
