// Reports a completed store purchase (kind 2).
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class IAPChargeRequest : public IRequest {
public:
    static constexpr int CODE = 400001;

    static IAPChargeRequest* create(int kind);
    std::string pack() override;

    int kind = 0;

private:
    IAPChargeRequest() = default;
};

}  // namespace msocket
