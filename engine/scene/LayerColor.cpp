/*
 * Splits a Color4B into the node's colour and opacity at setup and joins them again in draw as one
 * solid quad.
 */
#include "engine/scene/LayerColor.h"

#include "engine/render/QuadHelpers.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create() { return create(Color4B(0, 0, 0, 0)); }

LayerColor* LayerColor::create(const Color4B& color) {
    Size win = Director::shared().getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // Must follow Layer::init, which has just set the window's size and would otherwise overwrite
    // this one.
    setContentSize(Size(width, height));
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    const Size& size = getContentSize();
    // An empty layer stops here, so the renderer gets no quad without area.
    if (size.width <= 0 || size.height <= 0) return;
    // The parent's opacity is combined in at each draw, leaving the stored opacity untouched.
    renderer.drawColor(quadFor(transform, Rect(0, 0, size.width, size.height)),
                       Color4B(getDisplayedColor(), combineOpacity(getOpacity(), parentOpacity)));
}

}  // namespace engine
