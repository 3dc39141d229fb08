/*
 * Packs a purchase report as the kind, plus the receipt when there is one.
 */
#include "msocket/requests/IAPChargeRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

IAPChargeRequest* IAPChargeRequest::create(int kind, std::string receipt) {
    auto* request = new IAPChargeRequest();
    request->msgId = CODE;
    request->kind = kind;
    request->receipt = std::move(receipt);
    return request;
}

std::string IAPChargeRequest::pack() {
    // An empty receipt drops the field altogether: kind 2 alone packs as 400001, 0x04, 2.
    if (receipt.empty()) return packRequestText(msgId, {number(kind)});
    return packRequestText(msgId, {number(kind), receipt});
}

}  // namespace msocket
