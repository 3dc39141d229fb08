// Reports a completed store purchase (kind 2). The store's signed receipt follows as a second
// field, so that the server can check the purchase before it grants; without one nothing is granted.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class IAPChargeRequest : public IRequest {
public:
    static constexpr int CODE = 400001;

    static IAPChargeRequest* create(int kind, std::string receipt = {});
    std::string pack() override;

    int kind = 0;
    std::string receipt;

private:
    IAPChargeRequest() = default;
};

}  // namespace msocket
