// A full-screen container: its content size is the director's window size when it is made.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    Layer();
};

}  // namespace engine
