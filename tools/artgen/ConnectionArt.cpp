// The connection dialogs: the no-signal picture and the icons of the network warning and the
// session-invalid dialogs.
#include <cmath>

#include "ArtKit.h"

namespace artgen {
namespace {

constexpr float PI = 3.14159265f;

// Three arcs and a dot; crossed out when `crossed`.
Image wifi(int size, const Color4B& color, bool crossed) {
    Image image(size, size);
    // The centre sits low because the arcs fan out above it; unit scales all strokes with the
    // picture.
    const float cx = size / 2.f, cy = size * 0.74f, unit = size / 10.f;
    // The radii are 2.9, 4.5 and 6.1 units. At a stroke of 0.9 that leaves gaps of 0.7 units.
    for (int i = 1; i <= 3; ++i)
        strokeArc(image, cx, cy, unit * (1.3f + 1.6f * i), PI / 4, 3 * PI / 4, unit * 0.9f, color);
    fillCircle(image, cx, cy, unit * 0.9f, color);
    if (crossed) {
        // The wider dark stroke must come first: it leaves a margin of 0.25 units on both sides of
        // the red one, parting it from the arcs.
        strokeLine(image, size * 0.18f, size * 0.18f, size * 0.82f, size * 0.82f, unit * 1.3f, rgba(theme::SKY_BOTTOM));
        strokeLine(image, size * 0.18f, size * 0.18f, size * 0.82f, size * 0.82f, unit * 0.8f, rgba(theme::DANGER));
    }
    return image;
}

// A round badge holding an icon, for the top of a dialog.
Image badge(const Image& icon, const Color4B& fill) {
    const int size = 96;
    Image image(size, size);
    fillCircle(image, 48, 50, 46, Color4B(0, 0, 0, 70));
    fillCircle(image, 48, 47, 45, rgba(theme::PANEL));
    fillCircle(image, 48, 47, 39, fill);
    // The extra -1 matches the discs, which are centred on row 47: a 60-pixel icon starts at 17
    // and has its middle at 47.
    stamp(image, icon, (size - icon.getWidth()) / 2, (size - icon.getHeight()) / 2 - 1);
    return image;
}

// A padlock.
Image lock(int size, const Color4B& color) {
    Image image(size, size);
    const float s = size / 10.f;
    // The half circle ends at 45% of the height; the two legs carry it to 52%, just inside the
    // body that starts at 50%.
    strokeArc(image, size / 2.f, size * 0.45f, 2.2f * s, 0, PI, 1.1f * s, color);
    strokeLine(image, size / 2.f - 2.2f * s, size * 0.45f, size / 2.f - 2.2f * s, size * 0.52f, 1.1f * s, color);
    strokeLine(image, size / 2.f + 2.2f * s, size * 0.45f, size / 2.f + 2.2f * s, size * 0.52f, 1.1f * s, color);
    stamp(image, panel(int(6.4f * s), int(4.6f * s), color, int(s), 0), int(size / 2.f - 3.2f * s), int(size * 0.5f));
    // Uses the fill drawConnection gives this badge, so the keyhole looks cut through. Change both
    // together.
    fillCircle(image, size / 2.f, size * 0.5f + 2.2f * s, 0.7f * s, rgba(theme::DANGER));
    return image;
}

void drawConnection(const Output& out) {
    writePicture(out.res, "nowifisignal.png", wifi(180, rgba(theme::TEXT_LIGHT), true));
    writePicture(out.res, "dialog_icon_network.png",
                 badge(wifi(60, rgba(theme::TEXT_LIGHT), true), rgba(theme::SECONDARY)));
    writePicture(out.res, "dialog_icon_session.png", badge(lock(60, rgba(theme::TEXT_LIGHT)), rgba(theme::DANGER)));
}

}  // namespace

QV_ART_GENERATOR("30-connection", drawConnection);

}  // namespace artgen
