// Base of every message the client sends. A request is made by its class's static create(),
// handed to SocketController::send, which owns it from then on and deletes it once packed.
#pragma once

#include <string>

namespace msocket {

class IRequest {
public:
    virtual ~IRequest() = default;
    // The message text: the code in decimal, then (when there are fields) 0x04 and the fields
    // separated by 0x01.
    virtual std::string pack() = 0;

    int msgId = 0;
};

}  // namespace msocket
