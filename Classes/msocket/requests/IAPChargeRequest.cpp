#include "msocket/requests/IAPChargeRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

IAPChargeRequest* IAPChargeRequest::create(int kind) {
    auto* request = new IAPChargeRequest();
    request->msgId = CODE;
    request->kind = kind;
    return request;
}

std::string IAPChargeRequest::pack() {
    return packRequestText(msgId, {number(kind)});
}

}  // namespace msocket
