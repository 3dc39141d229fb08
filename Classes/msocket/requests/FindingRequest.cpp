/*
 * Builds a request with no fields, so its text is the bare code 300003 without any separator.
 */
#include "msocket/requests/FindingRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

FindingRequest* FindingRequest::create() {
    auto* request = new FindingRequest();
    request->msgId = CODE;
    return request;
}

std::string FindingRequest::pack() {
    return packRequestText(msgId, {});
}

}  // namespace msocket
