// The server stored the chosen built-in avatar. Only the code and the
// success flag matter; the body is ignored.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class ChangeAvatarResponse : public IResponse {
public:
    static constexpr int CODE = 1123;

    IResponse* parse(bool success, std::string body) override;
};

}  // namespace msocket
