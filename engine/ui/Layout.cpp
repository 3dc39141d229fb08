/*
 * Draws a panel: an optional solid colour, an optional background picture and, with clipping on, a
 * clip rectangle around the whole visit. The picture is a protected child fitted again in
 * onSizeChanged(), while the colour is worked out on each draw from the panel's tint and opacity.
 */
#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"
#include "engine/ui/WidgetRenderers.h"

namespace engine::ui {

Layout* Layout::create() {
    auto* layout = new Layout();
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

bool Layout::init() {
    if (!Widget::init()) return false;
    // Panels are placed by their lower-left corner, like the screens they fill.
    setAnchorPoint(Vec2(0.f, 0.f));
    return true;
}

void Layout::setBackGroundImage(const std::string& file, TextureResType type) {
    backgroundImage_ = file;
    backgroundImageType_ = type;
    // The old picture goes first, so an empty file name, or one no picture can be made from,
    // leaves the panel without a background picture.
    if (backgroundRenderer_ != nullptr) {
        backgroundRenderer_->removeFromParent();
        backgroundRenderer_ = nullptr;
    }
    if (file.empty()) return;
    backgroundRenderer_ = renderers::createPicture(file, type, true);
    if (backgroundRenderer_ != nullptr) {
        addProtectedChild(backgroundRenderer_, -2);
        // The panel's size has not changed, so the new picture has to be fitted by hand.
        onSizeChanged();
    }
}

void Layout::onSizeChanged() {
    if (backgroundRenderer_ != nullptr) renderers::fitPicture(backgroundRenderer_, getContentSize(), true);
}

void Layout::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    if (colorType_ != BackGroundColorType::SOLID) return;
    const Size size = getContentSize();
    Quad quad;
    // One corner and two edge vectors go through the transform, so a rotated panel is drawn
    // rotated and not as an upright box.
    quad.origin = transform.apply(Vec2(0.f, 0.f));
    quad.xAxis = transform.apply(Vec2(size.width, 0.f)) - quad.origin;
    quad.yAxis = transform.apply(Vec2(0.f, size.height)) - quad.origin;
    // The colour's own opacity is combined with the panel's displayed opacity.
    const unsigned shown = static_cast<unsigned>(getOpacity()) * parentOpacity / 255u;
    // Each product is divided by 255 and rounded down: own opacity 255 under a parent at 128 gives
    // shown 128, and a background opacity of 128 then gives 128 * 128 / 255 = 64.
    const auto alpha = static_cast<uint8_t>(static_cast<unsigned>(backgroundOpacity_) * shown / 255u);
    const Color3B tint = getDisplayedColor();
    // The tint scales each channel: 200 under a tint of 128 gives 200 * 128 / 255 = 100.
    const Color4B color(static_cast<uint8_t>(backgroundColor_.r * tint.r / 255),
                        static_cast<uint8_t>(backgroundColor_.g * tint.g / 255),
                        static_cast<uint8_t>(backgroundColor_.b * tint.b / 255), alpha);
    renderer.drawColor(quad, color);
}

void Layout::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    if (!clipping_ || !isVisible()) {
        Widget::visit(renderer, parentTransform, parentOpacity);
        return;
    }
    const Size size = getContentSize();
    // Needed here for the clip box only; Widget::visit() is still given the parent's transform.
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    renderer.pushClipRect(world.apply(Rect(0.f, 0.f, size.width, size.height)));
    Widget::visit(renderer, parentTransform, parentOpacity);
    // Must match the push above, or the clip would stay on for whatever is drawn next.
    renderer.popClipRect();
}

Widget* Layout::createCloneInstance() const { return Layout::create(); }

void Layout::copySpecialProperties(const Widget* model) {
    const auto* layout = dynamic_cast<const Layout*>(model);
    if (layout == nullptr) return;
    colorType_ = layout->colorType_;
    backgroundColor_ = layout->backgroundColor_;
    backgroundOpacity_ = layout->backgroundOpacity_;
    clipping_ = layout->clipping_;
    // A model without a picture leaves this panel's own picture in place.
    if (!layout->backgroundImage_.empty()) setBackGroundImage(layout->backgroundImage_, layout->backgroundImageType_);
}

}  // namespace engine::ui
