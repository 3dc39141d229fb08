// One player's connection as the game rules see it: a sink for response message texts. The
// network layer implements it; tests implement it with a recording fake.
#pragma once

#include <string>

namespace server {

class Session {
public:
    virtual ~Session() = default;
    // Queues one response message text (code, status and body; not yet framed). Called on the
    // game loop's thread; the implementation hands it to its own connection thread.
    virtual void send(std::string messageText) = 0;
    // Closes the connection after what is queued has been written.
    virtual void close() = 0;
    // The connection now belongs to a logged-in or resumed player (the network layer stops its
    // login deadline).
    virtual void loggedIn() {}
    // The peer's IP address, as text.
    virtual std::string peerAddress() const = 0;
};

}  // namespace server
