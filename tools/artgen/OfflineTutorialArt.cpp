// The first practice game's guide: the speech card that holds each step's text (nine-slice) and
// the arrow that points from it to the control being explained. The lit windows themselves are
// cut with pictures other screens already ship ("seperator.png", "right_ans_bg.png").
#include <cmath>

#include "ArtKit.h"

namespace artgen {
namespace {

// A light card with the dialog's warm edge and a soft shadow below; the corners are the
// picture's outer thirds, so it stretches to any step's text.
Image speechCard() {
    const int w = 96, h = 84;
    Image image(w, h);
    stamp(image, panel(w - 4, h - 8, Color4B(0, 0, 0, 110), 22, 0), 2, 8);
    stamp(image, panel(w - 4, h - 8, rgba(theme::PANEL_EDGE), 22, 0), 2, 0);
    stamp(image, panel(w - 10, h - 14, rgba(theme::PANEL), 19, 0), 5, 3);
    // A faint gold line under the top edge, as on the dialog frame.
    for (int x = 20; x < w - 20; ++x)
        blend(image, x, 7, rgba(theme::GOLD, 120));
    return image;
}

// A gold arrow pointing up, with the outline colour around it.
Image arrowUp() {
    const int w = 44, h = 52;
    Image image(w, h);
    auto triangle = [&](float grow, const Color4B& c) {
        // Head: the upper half; shaft: the lower half.
        const float tip = 3.f - grow, baseY = 26.f + grow, half = 19.f + grow;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                bool inside = false;
                if (py >= tip && py <= baseY) {
                    const float t = (py - tip) / (baseY - tip);
                    inside = std::fabs(px - w / 2.f) <= half * t;
                }
                if (py > baseY - 1 && py <= h - 3.f + grow)
                    inside = inside || std::fabs(px - w / 2.f) <= 7.f + grow;
                if (inside)
                    blend(image, x, y, c);
            }
        }
    };
    triangle(2.5f, rgba(theme::OUTLINE));
    triangle(0.f, rgba(theme::GOLD));
    // A light stripe down the middle gives it some depth.
    for (int y = 12; y < h - 6; ++y)
        blend(image, w / 2 - 1, y, rgba(theme::TEXT_LIGHT, 110));
    return image;
}

void drawOfflineTutorial(const Output& out) {
    writePicture(out.res, "offtut_card.png", speechCard());
    writePicture(out.res, "offtut_arrow.png", arrowUp());
}

}  // namespace

QV_ART_GENERATOR("60-offline-tutorial", drawOfflineTutorial);

}  // namespace artgen
