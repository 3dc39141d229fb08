// Asks for a rematch after a duel.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class ReadyRequest : public IRequest {
public:
    static constexpr int CODE = 1110;

    static ReadyRequest* create(long gameId);
    std::string pack() override;

    long gameId = 0;

private:
    ReadyRequest() = default;
};

}  // namespace msocket
