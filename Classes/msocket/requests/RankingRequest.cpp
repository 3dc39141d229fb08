/*
 * Carries the leaderboard kind as its single field, so the second tab packs as 300006, 0x04, 3.
 */
#include "msocket/requests/RankingRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

RankingRequest* RankingRequest::create(int kind) {
    auto* request = new RankingRequest();
    request->msgId = CODE;
    request->kind = kind;
    return request;
}

std::string RankingRequest::pack() {
    return packRequestText(msgId, {number(kind)});
}

}  // namespace msocket
