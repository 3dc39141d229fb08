// Tells the server that the game screen is ready for its first question.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class StartGameRequest : public IRequest {
public:
    static constexpr int CODE = 1108;

    static StartGameRequest* create(long gameId);
    std::string pack() override;

    long gameId = 0;

private:
    StartGameRequest() = default;
};

}  // namespace msocket
