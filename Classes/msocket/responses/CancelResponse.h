// The server confirmed that the player left matchmaking or a game. Only the code and the
// success flag matter; the body is ignored.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class CancelResponse : public IResponse {
public:
    static constexpr int CODE = 1103;

    IResponse* parse(bool success, std::string body) override;
};

}  // namespace msocket
