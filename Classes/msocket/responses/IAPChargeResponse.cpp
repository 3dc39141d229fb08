/*
 * Splits the body at its first separator and reads both parts.
 */
#include "msocket/responses/IAPChargeResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* IAPChargeResponse::parse(bool success, std::string body) {
    auto* response = new IAPChargeResponse();
    // The text (or the coins), then the store order.
    const size_t separator = body.find(SEP_FIELD);
    // Without a separator, npos makes this take the whole body, and order stays empty. The order
    // is read before the status check so that refusals carry it too.
    std::string first = body.substr(0, separator);
    if (separator != std::string::npos) response->order = body.substr(separator + 1);
    if (!success) {
        response->message = std::move(first);
        return response;
    }
    response->grantedCoin = toInt(first);
    return response;
}

}  // namespace msocket
