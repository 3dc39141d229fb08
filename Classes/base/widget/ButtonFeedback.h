// The set-up both press-feedback flavours share: no press zoom, the title sized for the display
// scale (and scaled back by it so it keeps its layout size), and a touch callback that restores
// the title's scale and then colours the button for the event.
#pragma once

#include "engine/base/Types.h"
#include "engine/ui/Button.h"

namespace buttonfeedback {

// `colour(button, pressedLook)` is told on every event whether the pressed look applies.
void install(engine::ui::Button* button, void (*colour)(engine::ui::Button*, bool pressedLook));

}  // namespace buttonfeedback
