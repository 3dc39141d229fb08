// The offline games' art: the answer buttons and milestone marks (shared with the duel), the
// clocks, the game-time bar, the timeline, the score plate, the badges of the offline dialogs
// and the result titles. All frames go to the "home" sheet, which the game loads at start.
#include <cmath>
#include <string>
#include <vector>

#include "ArtKit.h"

namespace artgen {
namespace {

constexpr float PI = 3.14159265f;

// Mixes towards black that carries the colour's own alpha, so a translucent colour gets darker
// without its opacity moving.
Color4B darker(const Color4B& c, float t) {
    return mix(c, Color4B(0, 0, 0, c.a), t);
}

// A round mark with a light rim and a soft shadow.
Image mark(int size, const Color4B& fill) {
    // Painted back to front, each disc covering the middle of the one before. At size 40 the rim
    // has radius 18 and the fill 15.5, which leaves 2.5 pixels of rim showing.
    Image image(size, size);
    const float c = size / 2.f;
    fillCircle(image, c, c + 1.5f, c - 1.f, Color4B(0, 0, 0, 80));
    fillCircle(image, c, c, c - 2.f, rgba(theme::PANEL));
    fillCircle(image, c, c, c - 4.5f, fill);
    // The lighter spot sits above the centre. Its offset and radius are 0.35 and 0.55 of the
    // fill's radius, 0.9 together, so it stays inside the fill at every size.
    fillCircle(image, c, c - (c - 4.5f) * 0.35f, (c - 4.5f) * 0.55f, mix(fill, rgba(theme::TEXT_LIGHT), 0.18f));
    return image;
}

// A tick, drawn with two strokes.
void tick(Image& image, float cx, float cy, float size, const Color4B& color) {
    // Both strokes share the low point at (cx - 0.08 size, cy + 0.24 size); move it in both calls
    // or the tick breaks apart.
    const float w = size * 0.16f;
    strokeLine(image, cx - size * 0.32f, cy, cx - size * 0.08f, cy + size * 0.24f, w, color);
    strokeLine(image, cx - size * 0.08f, cy + size * 0.24f, cx + size * 0.34f, cy - size * 0.26f, w, color);
}

void cross(Image& image, float cx, float cy, float size, const Color4B& color) {
    const float r = size * 0.26f, w = size * 0.16f;
    strokeLine(image, cx - r, cy - r, cx + r, cy + r, w, color);
    strokeLine(image, cx - r, cy + r, cx + r, cy - r, w, color);
}

// A question mark: an open arc, a short stem and a dot.
void questionMark(Image& image, float cx, float cy, float size, const Color4B& color) {
    // The arc runs from -81 to 189 degrees, counted upwards, which leaves the lower left open. The
    // stem starts at the circle's lowest point, cy + 0.1 r, close to where the arc ends, and the
    // dot follows at cy + 1.9 r.
    const float r = size * 0.17f, w = size * 0.12f;
    strokeArc(image, cx, cy - r * 0.9f, r, -PI * 0.45f, PI * 1.05f, w, color);
    strokeLine(image, cx, cy - r * 0.9f + r, cx, cy + r * 0.9f, w, color);
    fillCircle(image, cx, cy + r * 1.9f, w * 0.6f, color);
}

// `kind` picks the sign: 0 a question mark, 1 a tick, 2 a cross. Another value leaves the mark
// blank.
Image resultMark(int size, const Color4B& fill, int kind) {
    Image image = mark(size, fill);
    const float c = size / 2.f;
    const Color4B white = rgba(theme::TEXT_LIGHT);
    if (kind == 1)
        tick(image, c, c, size * 0.8f, white);
    if (kind == 2)
        cross(image, c, c, size * 0.8f, white);
    if (kind == 0)
        questionMark(image, c, c - size * 0.06f, size, white);
    return image;
}

// An alarm clock face at `size`, hands at ten past ten.
Image clock(int size, const Color4B& ring, bool bells) {
    Image image(size, size);
    const float c = size / 2.f, r = size * 0.38f;
    // The bells come first because the ring, drawn later, has to cover their inner edges. Their
    // tops reach 1.2 r above the centre, about 0.456 of the size, so they just fit in the picture.
    if (bells) {
        fillCircle(image, c - r * 0.78f, c - r * 0.86f, r * 0.34f, ring);
        fillCircle(image, c + r * 0.78f, c - r * 0.86f, r * 0.34f, ring);
    }
    fillCircle(image, c, c + 2.f, r + size * 0.05f, Color4B(0, 0, 0, 80));
    fillCircle(image, c, c, r + size * 0.05f, ring);
    fillCircle(image, c, c, r, rgba(theme::PANEL));
    // Twelve hour dots, 30 degrees apart, at 0.8 of the face's radius. The fixed 0.6 keeps them
    // visible on small clocks: the radius is 1.32 at size 40 and 3.3 at size 150.
    for (int h = 0; h < 12; ++h) {
        const float a = h * PI / 6;
        fillCircle(image, c + std::cos(a) * r * 0.8f, c + std::sin(a) * r * 0.8f, size * 0.018f + 0.6f,
                   rgba(theme::TEXT_DARK));
    }
    const Color4B hand = rgba(theme::TEXT_DARK);
    // The shorter, thicker stroke is the hour hand. The red hub goes on last to hide where the
    // hands meet.
    strokeLine(image, c, c, c - r * 0.42f, c - r * 0.3f, size * 0.05f, hand);
    strokeLine(image, c, c, c + r * 0.55f, c - r * 0.45f, size * 0.035f, hand);
    fillCircle(image, c, c, size * 0.045f, rgba(theme::DANGER));
    return image;
}

// A flag on a pole.
Image flag(int size, const Color4B& cloth, bool chequered) {
    Image image(size, size);
    const float s = size / 10.f;
    strokeLine(image, 2.5f * s, 1.f * s, 2.5f * s, 9.3f * s, 0.9f * s, rgba(theme::TEXT_LIGHT));
    // Sizes are cut down to whole pixels: at size 30 the cloth is 18 by 12 and lands at (9, 3),
    // over the pole's edge.
    Image sheet = panel(int(6.f * s), int(4.2f * s), cloth, int(0.8f * s), 1);
    if (chequered) {
        // The minimum of 2 also keeps the divisions below from dividing by zero, as a flag under 8
        // pixels would otherwise give a cell of 0.
        const int cell = std::max(2, int(1.4f * s));
        // Squares are counted from the cloth's own corner, so this has to happen before the cloth
        // is stamped on the picture.
        for (int y = 0; y < sheet.getHeight(); ++y)
            for (int x = 0; x < sheet.getWidth(); ++x)
                if (((x / cell) + (y / cell)) % 2 == 0)
                    blend(sheet, x, y, Color4B(30, 20, 60, 255), 0.85f);
    }
    stamp(image, sheet, int(3.f * s), int(1.2f * s));
    return image;
}

// Two bars.
Image pauseIcon(int size) {
    Image image(size, size);
    // Integer percentages, multiplied before dividing so they don't collapse to zero. Size 56
    // gives bars of 12 by 31 at x 15 and 29, with 15 pixels free on either side.
    const int w = size * 22 / 100, h = size * 56 / 100;
    const Color4B white = rgba(theme::TEXT_LIGHT);
    stamp(image, panel(w, h, white, w / 3, 0), size * 28 / 100, (size - h) / 2);
    stamp(image, panel(w, h, white, w / 3, 0), size * 52 / 100, (size - h) / 2);
    return image;
}

// A round badge holding an icon, for the top of a dialog.
Image badge(const Image& icon, const Color4B& fill, int size = 96) {
    Image image(size, size);
    const float c = size / 2.f;
    fillCircle(image, c, c + 3, c - 2, Color4B(0, 0, 0, 70));
    fillCircle(image, c, c, c - 3, rgba(theme::PANEL));
    fillCircle(image, c, c, c - 9, fill);
    stamp(image, icon, (size - icon.getWidth()) / 2, (size - icon.getHeight()) / 2);
    return image;
}

Image star(int size, const Color4B& color) {
    Image image(size, size);
    fillStar(image, size / 2.f, size / 2.f + 1, size * 0.46f, size * 0.2f, color);
    return image;
}

// A result title: a gold plate with a ribbon shade and the text.
Image resultTitle(const std::string& text) {
    const int w = 260, h = 90;
    Image image(w, h);
    // The darker plate covers rows 20 to 84 and the gold one rows 12 to 72, so 12 rows of shade
    // show beneath it. The stars, at x 36, 130 and 224, straddle the gold plate's top edge.
    stamp(image, panel(w - 10, h - 26, darker(rgba(theme::PANEL_EDGE), 0.1f), 18), 5, 20);
    stamp(image, panel(w - 24, h - 30, rgba(theme::GOLD), 16), 12, 12);
    for (int i = 0; i < 3; ++i)
        fillStar(image, 36.f + 94.f * i, 14.f, 9.f, 4.f, rgba(theme::TEXT_LIGHT));
    label(image, text, 30, rgba(theme::OUTLINE));
    return image;
}

// The output folder goes unused because everything here becomes a frame of a sheet and no separate
// picture is written.
void drawOffline(const Output&) {
    // Each answer colour serves both a button and its round mark, so a change here keeps the pair
    // matching.
    const Color4B answer = rgba(theme::SECONDARY);
    const Color4B right{52, 178, 92, 255};
    const Color4B wrong = rgba(theme::DANGER);
    const Color4B open = mix(rgba(theme::BAR), rgba(theme::TEXT_SOFT), 0.35f);
    std::vector<Frame> frames = {
        {"btn_cauhoi.png", glossyButton(210, 64, answer, false)},
        {"btn_dung.png", glossyButton(210, 64, right, false)},
        {"btn_sai.png", glossyButton(210, 64, wrong, false)},
        {"ico_question.png", resultMark(40, open, 0)},
        {"ic_true.png", resultMark(40, right, 1)},
        {"ic_false.png", resultMark(40, wrong, 2)},
        {"offline_clock_small.png", clock(40, rgba(theme::GOLD), false)},
        {"offline_clock_badge.png", clock(64, rgba(theme::PRIMARY), true)},
        {"offline_clock_big.png", clock(150, rgba(theme::PRIMARY), true)},
        {"offline_bar_back.png", panel(60, 20, darker(rgba(theme::SKY_BOTTOM), 0.2f), 9, 2)},
        {"offline_bar_fill.png", panel(420, 16, rgba(theme::GOLD), 7, 0)},
        {"offline_score_bg.png", panel(60, 48, darker(rgba(theme::BAR), 0.1f), 20, 2)},
        {"offline_timeline.png", panel(40, 10, mix(rgba(theme::BAR), rgba(theme::TEXT_SOFT), 0.5f), 4, 0)},
        {"offline_flag_start.png", flag(30, rgba(theme::SECONDARY), false)},
        {"offline_flag_final.png", flag(30, rgba(theme::TEXT_LIGHT), true)},
        {"offline_row.png", panel(60, 44, mix(rgba(theme::PANEL), rgba(theme::PANEL_EDGE), 0.18f), 14, 0)},
        {"offline_practice_badge.png", badge(star(52, rgba(theme::GOLD)), rgba(theme::SECONDARY), 84)},
        {"offline_mission_badge.png", badge(flag(56, rgba(theme::GOLD), false), rgba(theme::PRIMARY), 110)},
        {"offline_flag_badge.png", badge(flag(52, rgba(theme::TEXT_LIGHT), false), rgba(theme::DANGER), 84)},
        {"offline_pause.png", badge(pauseIcon(56), rgba(theme::SECONDARY))},
        {"result_vn.png", resultTitle("KẾT QUẢ")},
        {"result_en.png", resultTitle("RESULT")},
    };
    // The vector is handed over with its pictures, so `frames` must not be read after this call.
    addFrames("home", std::move(frames));
}

}  // namespace

QV_ART_GENERATOR("40-offline", drawOffline);

}  // namespace artgen
