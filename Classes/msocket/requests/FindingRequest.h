// Asks the server to find an opponent.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class FindingRequest : public IRequest {
public:
    static constexpr int CODE = 300003;

    static FindingRequest* create();
    std::string pack() override;

private:
    FindingRequest() = default;
};

}  // namespace msocket
