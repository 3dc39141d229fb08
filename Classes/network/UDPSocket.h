// An IPv4 datagram socket with broadcast enabled. Part of a complete socket layer; the game
// itself talks only TCP.
#pragma once

#include <string>

#include "network/CommunicatingSocket.h"

class UDPSocket : public CommunicatingSocket {
public:
    UDPSocket();
    explicit UDPSocket(unsigned short localPort);
    UDPSocket(const std::string& localAddress, unsigned short localPort);

    // Drops the default peer set by connect().
    void disconnect();
    // Fails unless the whole datagram went out.
    void sendTo(const void* buffer, int bufferLen, const std::string& foreignAddress, unsigned short foreignPort);
    int recvFrom(void* buffer, int bufferLen, std::string& sourceAddress, unsigned short& sourcePort);

    // Multicast is not offered; kept so that callers of the full layer compile.
    void setMulticastTTL(unsigned char multicastTTL);
    void joinGroup(const std::string& multicastGroup);
    void leaveGroup(const std::string& multicastGroup);

private:
    void setBroadcast();
};
