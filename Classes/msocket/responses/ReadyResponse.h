// Whether a player wants a rematch.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class ReadyResponse : public IResponse {
public:
    static constexpr int CODE = 1110;

    IResponse* parse(bool success, std::string body) override;

    long userId = 0;
    bool ready = false;
};

}  // namespace msocket
