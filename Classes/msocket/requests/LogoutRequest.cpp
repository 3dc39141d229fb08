/*
 * Builds a request whose whole text is its code, 100003, since there are no fields.
 */
#include "msocket/requests/LogoutRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

LogoutRequest* LogoutRequest::create() {
    auto* request = new LogoutRequest();
    request->msgId = CODE;
    return request;
}

std::string LogoutRequest::pack() {
    return packRequestText(msgId, {});
}

}  // namespace msocket
