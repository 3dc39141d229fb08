// Coins granted for a reward or charged as a fee (the reply to FreeChargeRequest).
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class FreeChargeResponse : public IResponse {
public:
    static constexpr int CODE = 200001;

    IResponse* parse(bool success, std::string body) override;

    long grantedCoin = 0;
};

}  // namespace msocket
