// The home screen's first-run guide and the guide dialog: the shared speech card with a tail that
// carry each step's text, the gold ring around the lit window, and the house icon of the guide
// dialog's home-screen choice. (The lit window itself is cut with the ranking sheet's
// "bg_ranking.png".)
#include <algorithm>
#include <cmath>

#include "ArtKit.h"

namespace artgen {
namespace {

Color4B edge() {
    return rgba(theme::PANEL_EDGE);
}

// The bubble's tail, pointing up (the layout turns it to point down); its lower rows overlap
// the bubble's border, so the two read as one shape.
Image tail() {
    const int w = 44, h = 28;
    Image image(w, h);
    const float apex = w / 2.f;
    for (int y = 0; y < h; ++y) {
        const float half = (y + 1) * (apex / h);
        for (int x = 0; x < w; ++x) {
            const float from = std::fabs(x + 0.5f - apex);
            const float coverage = std::clamp(half - from + 0.5f, 0.f, 1.f);
            if (coverage <= 0)
                continue;
            const bool border = from > half - 4.f && y < h - 6;
            blend(image, x, y, border ? edge() : rgba(theme::PANEL), coverage);
        }
    }
    return image;
}

// A gold rounded ring with a faint glow, laid around the lit control; drawn nine-slice.
Image ring() {
    const int size = 96, r = 30;
    Image image(size, size);
    auto roundedRing = [&image](int inset, int radius, float width, const Color4B& c) {
        const float lo = float(inset), hi = float(size - inset);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float cx = std::clamp(x + 0.5f, lo + radius, hi - radius);
                const float cy = std::clamp(y + 0.5f, lo + radius, hi - radius);
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                const float outside = d - radius;
                const float coverage = std::clamp(std::min(0.5f - outside, outside + width + 0.5f), 0.f, 1.f);
                if (coverage > 0)
                    blend(image, x, y, c, coverage);
            }
    };
    roundedRing(1, r + 5, 10, rgba(theme::GOLD, 60));
    roundedRing(6, r, 6, rgba(theme::GOLD));
    roundedRing(6, r, 2, rgba(theme::TEXT_LIGHT, 200));
    return image;
}

// A house on a teal disc, for the guide dialog's home-screen choice.
Image houseIcon() {
    const int size = 72;
    Image image(size, size);
    fillCircle(image, 36, 38, 34, Color4B(0, 0, 0, 70));
    fillCircle(image, 36, 35, 34, rgba(theme::PANEL));
    fillCircle(image, 36, 35, 29, rgba(theme::SECONDARY));
    const Color4B light = rgba(theme::TEXT_LIGHT);
    // Roof (rows run downwards: the apex is at the top).
    for (int y = 14; y < 34; ++y) {
        const float half = (y - 14) * 1.05f + 2;
        for (int x = 0; x < size; ++x) {
            const float coverage = std::clamp(half - std::fabs(x + 0.5f - 36.f) + 0.5f, 0.f, 1.f);
            if (coverage > 0)
                blend(image, x, y, light, coverage);
        }
    }
    // Walls with a door.
    for (int y = 33; y < 52; ++y)
        for (int x = 23; x < 49; ++x) {
            const bool door = x >= 32 && x < 41 && y >= 40;
            blend(image, x, y, door ? rgba(theme::GOLD) : light);
        }
    return image;
}

// The guides' lit window: a stadium the guide stretches over its target, so round and pill-shaped
// controls are lit in their own shape (its corners stay round when stretched).
Image guideWindow() {
    return panel(160, 80, Color4B(255, 255, 255, 255), 30, 0);
}

void drawHomeTutorial(const Output& out) {
    addFrames("home", {{"guide_window.png", guideWindow()}});
    writePicture(out.res, "tut_bubble.png", guideCard(120, 120, 28));
    writePicture(out.res, "tut_tail.png", tail());
    writePicture(out.res, "tut_ring.png", ring());
    writePicture(out.res, "guide_icon_home.png", houseIcon());
}

}  // namespace

QV_ART_GENERATOR("50-home-tutorial", drawHomeTutorial);

}  // namespace artgen
