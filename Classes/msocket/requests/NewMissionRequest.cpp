/*
 * Carries the id of the mission to start as its single field: mission 5 packs as 300002, 0x04, 5.
 */
#include "msocket/requests/NewMissionRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

NewMissionRequest* NewMissionRequest::create(int missionId) {
    auto* request = new NewMissionRequest();
    request->msgId = CODE;
    request->missionId = missionId;
    return request;
}

std::string NewMissionRequest::pack() {
    return packRequestText(msgId, {number(missionId)});
}

}  // namespace msocket
