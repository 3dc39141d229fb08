// Invites another player to a duel.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class InviteRequest : public IRequest {
public:
    static constexpr int CODE = 1101;

    static InviteRequest* create(long userId);
    std::string pack() override;

    long userId = 0;

private:
    InviteRequest() = default;
};

}  // namespace msocket
