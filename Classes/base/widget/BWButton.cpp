/*
 * Gives a button, of this class or a plain one, a title that is black while pressed and white
 * otherwise.
 */
#include "base/widget/BWButton.h"

#include "base/widget/ButtonFeedback.h"

BWButton* BWButton::create() {
    auto* button = new BWButton();
    if (!button->init()) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

void BWButton::initExtra() { initExtra(this); }

void BWButton::initExtra(engine::ui::Button* button) {
    // The title's earlier colour is not remembered; release sets white.
    buttonfeedback::install(button, [](engine::ui::Button* b, bool pressedLook) {
        b->getTitleRenderer()->setColor(pressedLook ? engine::Color3B::BLACK : engine::Color3B::WHITE);
    });
}
