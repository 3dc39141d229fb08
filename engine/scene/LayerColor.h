// A layer filled with one colour; the colour's alpha becomes the node's opacity, so that fades
// and cascading act on it like on any other node.
#pragma once

#include "engine/scene/Layer.h"

namespace engine {

class LayerColor : public Layer {
public:
    static LayerColor* create();
    // The window's size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color, float width, float height);

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;

    LayerColor();
};

}  // namespace engine
