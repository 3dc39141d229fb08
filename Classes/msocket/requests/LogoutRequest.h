// Ends the session on the server.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class LogoutRequest : public IRequest {
public:
    static constexpr int CODE = 100003;

    static LogoutRequest* create();
    std::string pack() override;

private:
    LogoutRequest() = default;
};

}  // namespace msocket
