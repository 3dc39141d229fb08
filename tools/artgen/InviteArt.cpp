// The invitation screen and the challenge dialog: the check marks of the friends' rows, the row
// plate, the turning loading ring and the invitation badge. (The stand-in photo
// "fb-default.png" is the menu art's.)
#include <cmath>

#include "ArtKit.h"

namespace artgen {
namespace {

constexpr float PI = 3.14159265f;

// A round mark of the rows: a light rim with its shadow around a disc of `inner`.
Image roundMark(int size, Color4B inner) {
    Image image(size, size);
    const float c = size / 2.f;
    fillCircle(image, c, c + 1.5f, c - 1, Color4B(0, 0, 0, 70));
    fillCircle(image, c, c, c - 2, rgba(theme::PANEL));
    fillCircle(image, c, c, c - 6, inner);
    return image;
}

// A round check box: filled with a tick when selected, an empty ring otherwise.
Image checkMark(int size, bool selected) {
    Image image = roundMark(size, rgba(selected ? theme::SECONDARY : theme::BAR));
    const float c = size / 2.f;
    if (selected) {
        const float s = size / 10.f;
        // Picture rows run downwards: the tick dips to the bottom and rises to the right.
        strokeLine(image, c - 2.6f * s, c - 0.1f * s, c - 0.8f * s, c + 1.8f * s, 1.1f * s, rgba(theme::TEXT_LIGHT));
        strokeLine(image, c - 0.8f * s, c + 1.8f * s, c + 2.8f * s, c - 2.0f * s, 1.1f * s, rgba(theme::TEXT_LIGHT));
    } else {
        fillCircle(image, c, c, c - 9, mix(rgba(theme::BAR), rgba(theme::SKY_TOP), 0.6f));
    }
    return image;
}

// Two crossed swords on a gold disc: the players-online rows' "challenge" mark.
Image challengeMark(int size) {
    Image image = roundMark(size, rgba(theme::GOLD));
    const float c = size / 2.f;
    const Color4B blade = rgba(theme::TEXT_LIGHT);
    const Color4B hilt = rgba(theme::SKY_TOP);
    const float s = size / 10.f;
    for (float side : {-1.f, 1.f}) {
        // Blade from the lower corner to the upper one, cross-guard near the hilt.
        strokeLine(image, c - side * 2.6f * s, c + 2.6f * s, c + side * 2.4f * s, c - 2.4f * s, 0.8f * s, blade);
        strokeLine(image, c - side * 2.9f * s, c + 1.3f * s, c - side * 1.3f * s, c + 2.9f * s, 0.7f * s, hilt);
    }
    return image;
}

// Three quarters of a ring with a bright head, turned by the screen.
Image loadingRing(int size) {
    Image image(size, size);
    const float c = size / 2.f;
    strokeArc(image, c, c, c - 6, 0, 2 * PI, 6, Color4B(255, 255, 255, 50));
    strokeArc(image, c, c, c - 6, PI / 2, 2 * PI, 6, rgba(theme::GOLD));
    fillCircle(image, c + (c - 6), c, 5, rgba(theme::TEXT_LIGHT));
    return image;
}

// Two heads side by side on a badge, for the challenge dialog.
Image inviteBadge() {
    const int size = 96;
    Image image(size, size);
    fillCircle(image, 48, 50, 46, Color4B(0, 0, 0, 70));
    fillCircle(image, 48, 47, 45, rgba(theme::PANEL));
    fillCircle(image, 48, 47, 39, rgba(theme::SOCIAL));
    Color4B light = rgba(theme::TEXT_LIGHT);
    fillCircle(image, 36, 38, 9, light);
    fillCircle(image, 60, 38, 9, light);
    strokeArc(image, 36, 66, 14, 0, PI, 8, light);
    strokeArc(image, 60, 66, 14, 0, PI, 8, light);
    return image;
}

void drawInvite(const Output& out) {
    addFrames("invite", {{"invite/select_moichoi.png", checkMark(48, true)},
                         {"invite/unselect.png", checkMark(48, false)},
                         {"invite/loading.png", loadingRing(64)},
                         {"invite/challenge.png", challengeMark(48)},
                         {"invite/row_bg.png", panel(460, 84, rgba(theme::BAR, 220), 14)}});
    writePicture(out.res, "dialog_icon_invite.png", inviteBadge());
}

}  // namespace

QV_ART_GENERATOR("40-invite", drawInvite);

}  // namespace artgen
