// The game the server created for the mission just started.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class NewMissionResponse : public IResponse {
public:
    static constexpr int CODE = 300002;

    IResponse* parse(bool success, std::string body) override;

    long gameId = 0;
};

}  // namespace msocket
