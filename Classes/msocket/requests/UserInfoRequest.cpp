/*
 * Carries the player's id as its single field, in the same layout as StatisticRequest but under
 * code 300005.
 */
#include "msocket/requests/UserInfoRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

UserInfoRequest* UserInfoRequest::create(long userId) {
    auto* request = new UserInfoRequest();
    request->msgId = CODE;
    request->userId = userId;
    return request;
}

std::string UserInfoRequest::pack() {
    return packRequestText(msgId, {number(userId)});
}

}  // namespace msocket
