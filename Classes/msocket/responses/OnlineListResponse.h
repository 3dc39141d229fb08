// The players who can be challenged, in the server's order.
#pragma once

#include <vector>

#include "msocket/IResponse.h"
#include "msocket/responses/OnlinePlayerData.h"

namespace msocket {

class OnlineListResponse : public IResponse {
public:
    static constexpr int CODE = 1212;

    OnlineListResponse() = default;
    // Releases the players this response still holds; a receiver that keeps one retains it.
    ~OnlineListResponse() override;
    IResponse* parse(bool success, std::string body) override;

    std::vector<OnlinePlayerData*> players;
};

}  // namespace msocket
