// How one player's answer was judged.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class AnswerResponse : public IResponse {
public:
    static constexpr int CODE = 62;

    IResponse* parse(bool success, std::string body) override;

    long userId = 0;
    bool right = false;
    int points = 0;
};

}  // namespace msocket
