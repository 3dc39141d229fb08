// Keep-alive the sending thread writes after about 18 s of connected time.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class PingRequest : public IRequest {
public:
    static constexpr int CODE = 1;

    static PingRequest* create();
    std::string pack() override;

private:
    PingRequest() = default;
};

}  // namespace msocket
