// Owner of one IPv4 socket descriptor, closed by the destructor. Base of the connected, the
// listening and the datagram sockets; every failing system call becomes a SocketException.
#pragma once

#include <string>

struct sockaddr_in;

class Socket {
public:
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // Virtual so that an owner holding a base pointer closes the descriptor through any subclass.
    virtual ~Socket();

    std::string getLocalAddress();
    unsigned short getLocalPort();
    void setLocalPort(unsigned short localPort);
    void setLocalAddressAndPort(const std::string& localAddress, unsigned short localPort);
    // SO_RCVTIMEO, SO_SNDTIMEO and the like, whole seconds; the result is not checked.
    void setSocketTimeOut(int option, int seconds);

    // Kept for callers written for platforms that need a global socket shutdown.
    static void cleanUp();
    // The port of a named service from the services database, else the text read as a number.
    static unsigned short resolveService(const std::string& service, const std::string& protocol = "tcp");

    int getDescriptor() const { return sockDesc; }

protected:
    Socket(int type, int protocol);
    explicit Socket(int descriptor);

    // Zeroed IPv4 address with the port in network order and the first address of the host
    // name's lookup (a dotted-decimal address resolves to itself).
    static void fillAddr(const std::string& address, unsigned short port, sockaddr_in& addr);

    int sockDesc;
};
