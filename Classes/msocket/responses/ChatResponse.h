// A chat line or emoticon code from the opponent.
#pragma once

#include <string>

#include "msocket/IResponse.h"

namespace msocket {

class ChatResponse : public IResponse {
public:
    static constexpr int CODE = 1300;

    IResponse* parse(bool success, std::string body) override;

    long userId = 0;
    std::string text;
};

}  // namespace msocket
