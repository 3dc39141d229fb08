/*
 * Sends the game id followed by a constant second field: game 9 packs as 1110, 0x04, 9, 0x01, 1.
 */
#include "msocket/requests/ReadyRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

ReadyRequest* ReadyRequest::create(long gameId) {
    auto* request = new ReadyRequest();
    request->msgId = CODE;
    request->gameId = gameId;
    return request;
}

std::string ReadyRequest::pack() {
    return packRequestText(msgId, {number(gameId), "1"});
}

}  // namespace msocket
