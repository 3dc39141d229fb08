// Accepts or declines a duel invitation; the flag comes before the inviter's id.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class AnswerInvitingRequest : public IRequest {
public:
    static constexpr int CODE = 1102;

    static AnswerInvitingRequest* create(long userId, bool accept);
    std::string pack() override;

    long userId = 0;
    bool accept = false;

private:
    AnswerInvitingRequest() = default;
};

}  // namespace msocket
