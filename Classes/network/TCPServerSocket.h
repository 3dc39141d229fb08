// A listening IPv4 stream socket. The client never listens; tests and tools use it as the peer.
#pragma once

#include <string>

#include "network/Socket.h"

class TCPSocket;

class TCPServerSocket : public Socket {
public:
    // Bound to the port on any local address (0 picks a free port), then listening.
    TCPServerSocket(unsigned short localPort, int queueLen = 5);
    TCPServerSocket(const std::string& localAddress, unsigned short localPort, int queueLen = 5);

    // A new connected socket owned by the caller, with TCP_NODELAY set.
    TCPSocket* accept();
    void setListen(int queueLen);
};
