// Coins granted for a completed store purchase.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class IAPChargeResponse : public IResponse {
public:
    static constexpr int CODE = 400001;

    IResponse* parse(bool success, std::string body) override;

    int grantedCoin = 0;
};

}  // namespace msocket
