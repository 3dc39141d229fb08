// A duel invitation from another player.
#pragma once

#include <string>

#include "msocket/IResponse.h"

namespace msocket {

class InviteResponse : public IResponse {
public:
    static constexpr int CODE = 1101;

    IResponse* parse(bool success, std::string body) override;

    long userId = 0;
    std::string name;
};

}  // namespace msocket
