/*
 * Turns the player's reply to a duel invitation into message text; create() stores the values and
 * pack() formats them.
 */
#include "msocket/requests/AnswerInvitingRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

AnswerInvitingRequest* AnswerInvitingRequest::create(long userId, bool accept) {
    auto* request = new AnswerInvitingRequest();
    request->msgId = CODE;
    request->userId = userId;
    request->accept = accept;
    return request;
}

std::string AnswerInvitingRequest::pack() {
    // Accepting user 42 gives the fields 1, 42; declining gives 0, 42.
    return packRequestText(msgId, {accept ? "1" : "0", number(userId)});
}

}  // namespace msocket
