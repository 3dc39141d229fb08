/*
 * Carries one game id from create() to pack().
 */
#include "msocket/requests/CancelGameRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

CancelGameRequest* CancelGameRequest::create(long gameId) {
    auto* request = new CancelGameRequest();
    request->msgId = CODE;
    request->gameId = gameId;
    return request;
}

std::string CancelGameRequest::pack() {
    // An id of 0 is still passed as a field, so the list is never empty.
    return packRequestText(msgId, {number(gameId)});
}

}  // namespace msocket
