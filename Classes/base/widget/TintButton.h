// Press feedback that tints the whole button grey while it is held.
// Buttons come out of layouts as plain buttons; a screen gives one this feedback right after
// finding it, with TintButton::initExtra(button).
#pragma once

#include "engine/ui/Button.h"

class TintButton : public engine::ui::Button {
public:
    static TintButton* create();

    void initExtra();
    static void initExtra(engine::ui::Button* button);
};
