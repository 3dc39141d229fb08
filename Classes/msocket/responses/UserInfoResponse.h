// A player's current coins and level.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class UserInfoResponse : public IResponse {
public:
    static constexpr int CODE = 300005;

    IResponse* parse(bool success, std::string body) override;

    long userId = 0;
    long coin = 0;
    int level = 0;
};

}  // namespace msocket
