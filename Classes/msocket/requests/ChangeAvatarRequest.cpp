/*
 * Carries the chosen avatar number to the server as a single-field message.
 */
#include "msocket/requests/ChangeAvatarRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

ChangeAvatarRequest* ChangeAvatarRequest::create(int avatar) {
    // The caller owns this object until SocketController::send() takes it over.
    auto* request = new ChangeAvatarRequest();
    request->msgId = CODE;
    request->avatar = avatar;
    return request;
}

std::string ChangeAvatarRequest::pack() {
    return packRequestText(msgId, {number(avatar)});
}

}  // namespace msocket
