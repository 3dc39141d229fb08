// One of the two players of a match the server found.
#pragma once

#include <string>

namespace msocket {

struct FindingPlayer {
    long userId = 0;
    std::string name;
    std::string avatar;
    int level = 0;
    long coin = 0;
};

}  // namespace msocket
