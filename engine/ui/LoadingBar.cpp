/*
 * Shows progress by scaling one picture across the widget's box. Loading a picture, setting the
 * percent or direction, and resizing the widget all end in refreshFill, which recomputes the
 * picture's anchor, position and scale from the stored fields, so the setters may be called in any
 * order.
 */
#include "engine/ui/LoadingBar.h"

#include "engine/ui/WidgetRenderers.h"

#include <algorithm>

namespace engine::ui {

LoadingBar* LoadingBar::create() {
    auto* bar = new LoadingBar();
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

LoadingBar* LoadingBar::create(const std::string& file, float percent) {
    LoadingBar* bar = create();
    bar->loadTexture(file);
    bar->setPercent(percent);
    return bar;
}

void LoadingBar::loadTexture(const std::string& file, TextureResType type) {
    file_ = file;
    type_ = type;
    // The name and type are already stored, so a clone will try the same picture even when this
    // load fails.
    if (!replacePicture(renderer_, file, type, false)) return;
    refreshFill();
}

void LoadingBar::setPercent(float percent) {
    percent_ = std::clamp(percent, 0.f, 100.f);
    refreshFill();
}

void LoadingBar::setDirection(Direction direction) {
    direction_ = direction;
    refreshFill();
}

void LoadingBar::onSizeChanged() { refreshFill(); }

// The picture is squeezed to the filled part; the bar's own box does not change.
void LoadingBar::refreshFill() {
    // A percent or direction set before a picture is loaded is only stored; loadTexture applies it
    // later.
    if (renderer_ == nullptr) return;
    const Size size = getContentSize();
    const Size own = renderers::pictureSize(renderer_);
    const float fraction = percent_ / 100.f;
    // Anchoring on the filling side keeps that edge fixed while the width changes.
    renderer_->setAnchorPoint(Vec2(direction_ == Direction::LEFT ? 0.f : 1.f, 0.5f));
    renderer_->setPosition(direction_ == Direction::LEFT ? 0.f : size.width, size.height / 2.f);
    // A bar 200 wide at 25 percent with a picture 50 wide gives 200 * 0.25 / 50 = 1. A picture
    // without width gets scale 0 rather than a division by zero.
    renderer_->setScaleX(own.width > 0.f ? size.width * fraction / own.width : 0.f);
    renderer_->setScaleY(own.height > 0.f ? size.height / own.height : 1.f);
}

Widget* LoadingBar::createCloneInstance() const { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(const Widget* model) {
    const auto* bar = dynamic_cast<const LoadingBar*>(model);
    if (bar == nullptr) return;
    direction_ = bar->direction_;
    loadTexture(bar->file_, bar->type_);
    setPercent(bar->percent_);
}

}  // namespace engine::ui
