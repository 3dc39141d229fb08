/*
 * Builds the shortest request here: with code 1 and no fields, its text is "1".
 */
#include "msocket/requests/PingRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

PingRequest* PingRequest::create() {
    auto* request = new PingRequest();
    request->msgId = CODE;
    return request;
}

std::string PingRequest::pack() {
    return packRequestText(msgId, {});
}

}  // namespace msocket
