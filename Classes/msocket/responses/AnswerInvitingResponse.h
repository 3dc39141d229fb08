// The server received the answer to a duel invitation. Only the code and the
// success flag matter; the body is ignored.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class AnswerInvitingResponse : public IResponse {
public:
    static constexpr int CODE = 1102;

    IResponse* parse(bool success, std::string body) override;
};

}  // namespace msocket
