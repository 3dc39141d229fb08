/*
 * Gives a button the shared press feedback with a grey tint as its pressed look; the static form
 * does the same for a plain button from a layout.
 */
#include "base/widget/TintButton.h"

#include "base/widget/ButtonFeedback.h"

TintButton* TintButton::create() {
    auto* button = new TintButton();
    if (!button->init()) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

void TintButton::initExtra() { initExtra(this); }

void TintButton::initExtra(engine::ui::Button* button) {
    buttonfeedback::install(button, [](engine::ui::Button* b, bool pressedLook) {
        b->setColor(pressedLook ? engine::Color3B::GRAY : engine::Color3B::WHITE);
    });
}
