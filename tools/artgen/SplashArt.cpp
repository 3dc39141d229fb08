// The start screen: the logo, the rules beside the login caption and the five loading frames.
#include <cmath>

#include "ArtKit.h"
#include "engine/text/TextRenderer.h"

namespace artgen {
namespace {

// The picture's size comes from the rendered text, so callers measure the returned image before
// placing it.
Image renderText(const std::string& text, float size, const Color4B& color, int outline, const Color4B& outlineColor) {
    engine::TextStyle style;
    style.fontFile = theme::FONT_BOLD;
    style.fontSize = size;
    style.color = color;
    style.outlineSize = outline;
    style.outlineColor = outlineColor;
    Image glyphs;
    engine::TextRenderer::render(text, style, glyphs);
    return glyphs;
}

// The game's name on a bright badge with a question-mark bubble.
Image logo() {
    const int w = 420, h = 230;
    Image image(w, h);
    // Glow behind.
    fillCircle(image, w / 2.f, h / 2.f + 6, 112, rgba(theme::GOLD, 36));
    // Badge.
    stamp(image, panel(380, 120, Color4B(0, 0, 0, 80), 40, 0), 24, 88);
    stamp(image, glossyButton(380, 124, rgba(theme::PRIMARY), false), 20, 78);
    // The width is measured to centre the name across the badge. Vertically it is centred in 112
    // of the button's 124 pixels, which puts it 6 pixels above the button's true middle.
    Image name = renderText("Quorvanta", 58, rgba(theme::TEXT_LIGHT), 4, rgba(theme::OUTLINE));
    stamp(image, name, (w - name.getWidth()) / 2, 78 + (112 - name.getHeight()) / 2);
    // Question bubble over the badge.
    fillCircle(image, 352, 62, 50, rgba(theme::OUTLINE));
    fillCircle(image, 352, 60, 46, rgba(theme::GOLD));
    fillCircle(image, 340, 46, 20, Color4B(255, 255, 255, 70));
    Image mark = renderText("?", 62, rgba(theme::TEXT_LIGHT), 3, rgba(theme::OUTLINE));
    stamp(image, mark, 352 - mark.getWidth() / 2, 60 - mark.getHeight() / 2);
    fillStar(image, 70, 52, 22, 10, rgba(theme::GOLD));
    fillStar(image, 110, 26, 12, 5, rgba(theme::TEXT_LIGHT, 220));
    fillStar(image, 392, 196, 14, 6, rgba(theme::TEXT_LIGHT, 200));
    return image;
}

// A rule that fades out towards the caption.
Image rule(bool towardsRight) {
    Image image(120, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 120; ++x) {
            // Dividing by 119, the last column's index, lets the ramp reach exactly 1 at the far
            // edge.
            float t = float(x) / 119.f;
            float alpha = towardsRight ? t : 1 - t;
            // Softens the rule across its height: rows 0 and 7 get 0.125, rows 3 and 4 get 0.875,
            // so the strongest pixel has alpha 223.
            float edge = 1 - std::fabs(y - 3.5f) / 4.f;
            blend(image, x, y, rgba(theme::GOLD, uint8_t(255 * alpha * edge)));
        }
    return image;
}

// Five dots, the lit one moving along.
std::vector<Frame> loadingFrames() {
    std::vector<Frame> frames;
    for (int lit = 1; lit <= 5; ++lit) {
        Image image(150, 40);
        for (int i = 1; i <= 5; ++i) {
            // Dots stand 30 pixels apart, at x 15 to 135. The lit one is larger and raised by 6
            // pixels.
            const bool on = i == lit;
            fillCircle(image, 15.f + (i - 1) * 30, on ? 16 : 22, on ? 11 : 8,
                       on ? rgba(theme::GOLD) : rgba(theme::TEXT_SOFT, 150));
        }
        frames.push_back({"splash/" + std::to_string(lit) + ".png", image});
    }
    return frames;
}

void drawSplash(const Output& out) {
    writePicture(out.res, "splash_logo.png", logo());
    // With true the opaque end is on the right, with false on the left, so the two pictures mirror
    // each other.
    writePicture(out.res, "splash_rule_left.png", rule(true));
    writePicture(out.res, "splash_rule_right.png", rule(false));
    addFrames("splash", loadingFrames());
}

}  // namespace

QV_ART_GENERATOR("20-splash", drawSplash);

}  // namespace artgen
