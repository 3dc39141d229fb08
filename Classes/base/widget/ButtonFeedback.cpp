/*
 * Sets up one button so that its caption is rendered at the display scale and its look follows the
 * touch events.
 */
#include "base/widget/ButtonFeedback.h"

#include "data/AssetHelper.h"

#include <cmath>

namespace buttonfeedback {

void install(engine::ui::Button* button, void (*colour)(engine::ui::Button*, bool pressedLook)) {
    if (button == nullptr) return;
    using Type = engine::ui::Widget::TouchEventType;
    const float assetScale = AssetHelper::shared()->getScale();
    // A scale that was never computed must not blow the title up to infinity.
    const float scale = assetScale > 0.f ? assetScale : 1.f;
    button->setZoomScale(0.f);
    button->addTouchEventListener([button, colour, scale](engine::Ref*, Type type) {
        button->getTitleRenderer()->setScale(1.f / scale);
        switch (type) {
            case Type::BEGAN:
                colour(button, true);
                break;
            case Type::MOVED:
                colour(button, button->isHighlighted());
                break;
            case Type::ENDED:
            case Type::CANCELED:
                colour(button, false);
                break;
        }
    });
    // At scale 2 a 26-point title gets font size 52 and renderer scale 0.5, so it still takes 26
    // points in the layout. The stored size is changed, so call install once per button: a second
    // call would start from 52.
    button->setTitleFontSize(std::trunc(button->getTitleFontSize()) * scale);
    button->getTitleRenderer()->setScale(1.f / scale);
}

}  // namespace buttonfeedback
