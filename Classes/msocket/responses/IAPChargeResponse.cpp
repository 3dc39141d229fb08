#include "msocket/responses/IAPChargeResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* IAPChargeResponse::parse(bool success, std::string body) {
    auto* response = new IAPChargeResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    response->grantedCoin = toInt(body);
    return response;
}

}  // namespace msocket
