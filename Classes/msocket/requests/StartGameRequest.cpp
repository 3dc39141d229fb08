/*
 * Carries the id of the game as its single field: game 9 packs as 1108, 0x04, 9.
 */
#include "msocket/requests/StartGameRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

StartGameRequest* StartGameRequest::create(long gameId) {
    auto* request = new StartGameRequest();
    request->msgId = CODE;
    request->gameId = gameId;
    return request;
}

std::string StartGameRequest::pack() {
    return packRequestText(msgId, {number(gameId)});
}

}  // namespace msocket
