// A connected IPv4 stream socket: the client's connection to the game server.
#pragma once

#include <string>

#include "network/CommunicatingSocket.h"

class TCPSocket : public CommunicatingSocket {
public:
    // Not yet connected; connect() later.
    TCPSocket();
    // Creates the socket and connects it; on failure the descriptor is closed and the
    // exception propagates.
    TCPSocket(const std::string& foreignAddress, unsigned short foreignPort);
    // Wraps a connected descriptor (what accept() returns); the object owns it from now on.
    explicit TCPSocket(int descriptor);
};
