// Coins granted for a completed store purchase. The server names the receipt's store order in a
// trailing field of both its grant and its refusal (`order`; empty from a server that does not).
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class IAPChargeResponse : public IResponse {
public:
    static constexpr int CODE = 400001;

    IResponse* parse(bool success, std::string body) override;

    int grantedCoin = 0;
    std::string order;
};

}  // namespace msocket
