/*
 * Carries the id of the player asked about as its single field: user 42 packs as 300004, 0x04, 42.
 */
#include "msocket/requests/StatisticRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

StatisticRequest* StatisticRequest::create(long userId) {
    auto* request = new StatisticRequest();
    request->msgId = CODE;
    request->userId = userId;
    return request;
}

std::string StatisticRequest::pack() {
    return packRequestText(msgId, {number(userId)});
}

}  // namespace msocket
