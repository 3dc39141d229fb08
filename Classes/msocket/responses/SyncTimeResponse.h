// The server's remaining time of the current question.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class SyncTimeResponse : public IResponse {
public:
    static constexpr int CODE = 300007;

    IResponse* parse(bool success, std::string body) override;

    int remainingSeconds = 0;
};

}  // namespace msocket
