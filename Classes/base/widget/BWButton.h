// Press feedback that turns the button's title black while it is held, white otherwise.
// Buttons come out of layouts as plain buttons; a screen gives one this feedback right after
// finding it, with BWButton::initExtra(button).
#pragma once

#include "engine/ui/Button.h"

class BWButton : public engine::ui::Button {
public:
    static BWButton* create();

    void initExtra();
    static void initExtra(engine::ui::Button* button);
};
