/*
 * Builds a request that takes no filter or page; the packed text is the code 1212 alone.
 */
#include "msocket/requests/OnlineListRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

OnlineListRequest* OnlineListRequest::create() {
    auto* request = new OnlineListRequest();
    request->msgId = CODE;
    return request;
}

std::string OnlineListRequest::pack() {
    return packRequestText(msgId, {});
}

}  // namespace msocket
