// Leaves matchmaking (game id 0), gives up a mission or leaves a finished duel.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class CancelGameRequest : public IRequest {
public:
    static constexpr int CODE = 1103;

    static CancelGameRequest* create(long gameId);
    std::string pack() override;

    long gameId = 0;

private:
    CancelGameRequest() = default;
};

}  // namespace msocket
