/*
 * Packs one message code in two forms chosen by kind: a plain number, or a list of names for
 * KIND_INVITE.
 */
#include "msocket/requests/FreeChargeRequest.h"

#include "msocket/requests/RequestText.h"

#include "engine/base/Base64.h"

namespace msocket {

// Use createInvitableType() for KIND_INVITE, because pack() does not read value for that kind.
FreeChargeRequest* FreeChargeRequest::create(int kind, long value) {
    auto* request = new FreeChargeRequest();
    request->msgId = CODE;
    request->kind = kind;
    request->value = value;
    return request;
}

FreeChargeRequest* FreeChargeRequest::createInvitableType(const std::vector<std::string>& friendNames) {
    auto* request = new FreeChargeRequest();
    request->msgId = CODE;
    request->kind = KIND_INVITE;
    request->friendNames = friendNames;
    return request;
}

std::string FreeChargeRequest::pack() {
    if (kind != KIND_INVITE) {
        return packRequestText(msgId, {number(kind), number(value)});
    }
    std::string joined;
    for (size_t i = 0; i < friendNames.size(); ++i) {
        // The comma goes before every name but the first, so An and Bo give "An,Bo" with no
        // trailing comma.
        if (i > 0) {
            joined.push_back(',');
        }
        joined += friendNames[i];
    }
    return packRequestText(msgId, {number(kind), engine::Base64::encode(joined)});
}

}  // namespace msocket
