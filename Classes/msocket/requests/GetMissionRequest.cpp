/*
 * Builds a request without arguments; pack() passes an empty field list, so the text is just
 * 300001.
 */
#include "msocket/requests/GetMissionRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

GetMissionRequest* GetMissionRequest::create() {
    auto* request = new GetMissionRequest();
    request->msgId = CODE;
    return request;
}

std::string GetMissionRequest::pack() {
    return packRequestText(msgId, {});
}

}  // namespace msocket
