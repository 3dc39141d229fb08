// Picks one of the built-in avatars.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class ChangeAvatarRequest : public IRequest {
public:
    static constexpr int CODE = 1123;

    static ChangeAvatarRequest* create(int avatar);
    std::string pack() override;

    int avatar = 0;

private:
    ChangeAvatarRequest() = default;
};

}  // namespace msocket
