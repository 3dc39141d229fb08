#include "msocket/responses/AnswerInvitingResponse.h"

namespace msocket {

IResponse* AnswerInvitingResponse::parse(bool /*success*/, std::string /*body*/) {
    return new AnswerInvitingResponse();
}

}  // namespace msocket
