/*
 * Reads the whole body as one coin amount, or keeps it as the message when the status is a
 * failure.
 */
#include "msocket/responses/FreeChargeResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* FreeChargeResponse::parse(bool success, std::string body) {
    auto* response = new FreeChargeResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    response->grantedCoin = toLong(body);
    return response;
}

}  // namespace msocket
