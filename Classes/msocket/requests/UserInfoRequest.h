// Asks for a player's current coins and level.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class UserInfoRequest : public IRequest {
public:
    static constexpr int CODE = 300005;

    static UserInfoRequest* create(long userId);
    std::string pack() override;

    long userId = 0;

private:
    UserInfoRequest() = default;
};

}  // namespace msocket
