// The matchmaking and duel guides: the speech card that carries a step's text (drawn nine-slice),
// the gold pointer that points from it at the explained control, and the round close button.
// The lit windows' stencils are other screens' pictures ("bg_ranking.png", "seperator.png").
#include "ArtKit.h"

namespace artgen {
namespace {

// A cream card with a gold rim and a soft shadow; the corners survive any nine-slice size.
Image guideCard() {
    const int w = 96, h = 72;
    Image image(w, h);
    stamp(image, panel(w - 4, h - 6, Color4B(0, 0, 0, 90), 22, 0), 2, 6);
    stamp(image, panel(w - 4, h - 6, rgba(theme::GOLD), 22, 0), 2, 0);
    stamp(image, panel(w - 12, h - 14, rgba(theme::PANEL), 18, 0), 6, 4);
    for (int x = 10; x < w - 10; ++x)
        for (int y = 6; y < 14; ++y)
            blend(image, x, y, Color4B(255, 255, 255, uint8_t(60 - (y - 6) * 7)));
    return image;
}

// A fat gold arrow pointing down, outlined so it reads on the dimmed screen.
Image pointer() {
    const int w = 48, h = 56;
    Image image(w, h);
    const Color4B edge = rgba(theme::OUTLINE, 200);
    const Color4B gold = rgba(theme::GOLD);
    for (int pass = 0; pass < 2; ++pass) {
        const float grow = pass == 0 ? 3.f : 0.f;
        const Color4B& c = pass == 0 ? edge : gold;
        // Shaft.
        strokeLine(image, 24, 4 - grow * 0.5f, 24, 30, 14 + grow * 2, c);
        // Head: rows that narrow towards the tip (picture rows grow downwards).
        for (int y = 26; y < 52; ++y) {
            const float half = (52 - y) * 0.85f + grow;
            for (int x = int(24 - half); x <= int(24 + half); ++x)
                blend(image, x, y + int(grow * 0.5f), c);
        }
    }
    strokeLine(image, 21, 8, 21, 26, 3, Color4B(255, 255, 255, 90));
    return image;
}

// A red disc with a white rim and a white cross.
Image closeButton(bool pressed) {
    const int size = 64;
    Image image(size, size);
    const Color4B fill = pressed ? mix(rgba(theme::DANGER), Color4B(0, 0, 0, 255), 0.2f) : rgba(theme::DANGER);
    fillCircle(image, 32, 35, 30, Color4B(0, 0, 0, 90));
    fillCircle(image, 32, 32, 30, rgba(theme::TEXT_LIGHT));
    fillCircle(image, 32, 32, 26, fill);
    fillCircle(image, 32, 24, 16, Color4B(255, 255, 255, pressed ? 18 : 40));
    const Color4B white = rgba(theme::TEXT_LIGHT);
    strokeLine(image, 22, 22, 42, 42, 6, white);
    strokeLine(image, 42, 22, 22, 42, 6, white);
    return image;
}

void drawDuelTutorial(const Output& out) {
    writePicture(out.res, "tutduel_card.png", guideCard());
    writePicture(out.res, "tutduel_pointer.png", pointer());
    writePicture(out.res, "tutduel_close.png", closeButton(false));
    writePicture(out.res, "tutduel_close_pressed.png", closeButton(true));
}

}  // namespace

QV_ART_GENERATOR("50-duel-tutorial", drawDuelTutorial);

}  // namespace artgen
