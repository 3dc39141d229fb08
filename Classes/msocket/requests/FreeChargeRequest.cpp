/*
 * Builds claims in one of two shapes and packs them as message text. The factories fill either
 * value or friendNames, and pack() chooses by kind alone, so the other field is never sent.
 */
#include "msocket/requests/FreeChargeRequest.h"

#include "msocket/requests/RequestText.h"

#include "engine/base/Base64.h"

namespace msocket {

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

std::vector<FreeChargeRequest*> FreeChargeRequest::createInvitableTypes(const std::vector<std::string>& friendNames,
                                                                        size_t maxNameBytes) {
    std::vector<FreeChargeRequest*> requests;
    std::vector<std::string> batch;
    size_t bytes = 0;
    for (const std::string& name : friendNames) {
        // With a limit of 10, anna, bob and carl become two claims: anna,bob takes 8 bytes, and
        // carl with its comma would make 13.
        const size_t more = name.size() + (batch.empty() ? 0 : 1);
        if (!batch.empty() && bytes + more > maxNameBytes) {
            requests.push_back(createInvitableType(batch));
            batch.clear();
            bytes = 0;
        }
        // Counted afresh because the batch may just have been emptied, and a first name has no
        // comma.
        bytes += name.size() + (batch.empty() ? 0 : 1);
        batch.push_back(name);
    }
    // An empty list still yields one claim, with no names.
    if (!batch.empty() || requests.empty())
        requests.push_back(createInvitableType(batch));
    return requests;
}

std::string FreeChargeRequest::pack() {
    if (kind != KIND_INVITE) {
        return packRequestText(msgId, {number(kind), number(value)});
    }
    std::string joined;
    for (size_t i = 0; i < friendNames.size(); ++i) {
        if (i > 0) {
            joined.push_back(',');
        }
        joined += friendNames[i];
    }
    // Base64 text holds no control characters, so no name can collide with the field separators.
    return packRequestText(msgId, {number(kind), engine::Base64::encode(joined)});
}

}  // namespace msocket
