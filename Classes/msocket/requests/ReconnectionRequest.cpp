#include "msocket/requests/ReconnectionRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

ReconnectionRequest* ReconnectionRequest::create(int langId, long userId, long gameId) {
    auto* request = new ReconnectionRequest();
    request->msgId = CODE;
    request->langId = langId;
    request->userId = userId;
    request->gameId = gameId;
    return request;
}

std::string ReconnectionRequest::pack() {
    return packRequestText(msgId, {number(userId), number(gameId), number(langId)});
}

}  // namespace msocket
