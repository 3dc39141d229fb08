/*
 * Packs the ids needed to resume a session, with the secret added only when it is set.
 */
#include "msocket/requests/ReconnectionRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

ReconnectionRequest* ReconnectionRequest::create(int langId, long userId, long gameId, std::string resumeSecret) {
    auto* request = new ReconnectionRequest();
    request->msgId = CODE;
    request->langId = langId;
    request->userId = userId;
    request->gameId = gameId;
    request->resumeSecret = std::move(resumeSecret);
    return request;
}

std::string ReconnectionRequest::pack() {
    // Without a secret the text ends after three fields: user 7, game 9 and language 1 go out as
    // 7, 9, 1.
    if (resumeSecret.empty()) return packRequestText(msgId, {number(userId), number(gameId), number(langId)});
    return packRequestText(msgId, {number(userId), number(gameId), number(langId), resumeSecret});
}

}  // namespace msocket
