// First request on every new connection: lets the server resume the game the player was in.
// The language id is the first argument but the last of the three fields; the resumption secret
// of the last login, when there is one, follows as a fourth field that proves the session is ours.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class ReconnectionRequest : public IRequest {
public:
    static constexpr int CODE = 3;

    static ReconnectionRequest* create(int langId, long userId, long gameId, std::string resumeSecret = {});
    std::string pack() override;

    int langId = 0;
    long userId = 0;
    long gameId = 0;
    std::string resumeSecret;

private:
    ReconnectionRequest() = default;
};

}  // namespace msocket
