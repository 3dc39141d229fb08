/*
 * Carries the id of the invited player as its single field: user 42 packs as 1101, 0x04, 42.
 */
#include "msocket/requests/InviteRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

InviteRequest* InviteRequest::create(long userId) {
    auto* request = new InviteRequest();
    request->msgId = CODE;
    request->userId = userId;
    return request;
}

std::string InviteRequest::pack() {
    return packRequestText(msgId, {number(userId)});
}

}  // namespace msocket
