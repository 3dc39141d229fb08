// The session is no longer valid: the player has to log in again. Only the code and the
// success flag matter; the body is ignored.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class SessionInvalidResponse : public IResponse {
public:
    static constexpr int CODE = 9999;

    IResponse* parse(bool success, std::string body) override;
};

}  // namespace msocket
