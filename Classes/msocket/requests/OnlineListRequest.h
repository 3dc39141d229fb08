// Asks for the players who can be challenged.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class OnlineListRequest : public IRequest {
public:
    static constexpr int CODE = 1212;

    static OnlineListRequest* create();
    std::string pack() override;

private:
    OnlineListRequest() = default;
};

}  // namespace msocket
