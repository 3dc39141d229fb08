// A player who can be challenged. Reference counted because the invitation screen takes the
// objects over from the response; its two flags belong to that screen.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace msocket {

class OnlinePlayerData : public engine::Ref {
public:
    long userId = 0;
    std::string name;
    std::string avatar;
    bool selected = false;
    bool invited = false;
};

}  // namespace msocket
