// Base of every message the server sends. Responses are reference counted; a listener that
// keeps one beyond the "n.response" dispatch retains it.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace msocket {

class IResponse : public engine::Ref {
public:
    ~IResponse() override = default;
    // Factory method, called on the prototype in the handler map: returns a new object of the
    // same class, filled from body when success is true. The caller sets msgId and success.
    virtual IResponse* parse(bool success, std::string body) = 0;

    int msgId = 0;
    bool success = false;
    std::string message;
};

}  // namespace msocket
