// One friend the player can invite: the invitation id the social network gave, the display
// name, the picture address, whether the invitation screen has the friend selected, and the
// row that shows the friend (not owned).
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {
class Node;
}

namespace qozuser {

class FacebookUserData : public engine::Ref {
public:
    static FacebookUserData* create(const std::string& inviteId, const std::string& name,
                                    const std::string& pictureUrl);

    std::string inviteId;
    std::string name;
    std::string pictureUrl;
    bool selected = false;
    engine::Node* row = nullptr;

private:
    FacebookUserData() = default;
};

}  // namespace qozuser
