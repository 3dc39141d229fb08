// The home screen: the top bar, the avatar ring, the coin pill, the menu icons, the small round
// buttons, the warning bubble, the video-loading badge and the two animated icons (the coin and
// the experience star, six frames each).
#include <algorithm>
#include <cmath>
#include <functional>

#include "ArtKit.h"

namespace artgen {
namespace {

constexpr float PI = 3.14159265f;

Color4B light() {
    return rgba(theme::TEXT_LIGHT);
}
Color4B outline() {
    return rgba(theme::OUTLINE, 150);
}

// The top bar: a deep card with a lighter lower edge; drawn nine-slice across the screen.
Image topBar() {
    const int w = 120, h = 124;
    Image image(w, h);
    stamp(image, panel(w, h, rgba(theme::BAR, 235), 0, 0), 0, 0);
    for (int x = 0; x < w; ++x) {
        // Six rows of gold whose alpha climbs from 90 to 215, which still fits a byte.
        for (int y = h - 6; y < h; ++y)
            blend(image, x, y, rgba(theme::GOLD, uint8_t(90 + (y - (h - 6)) * 25)));
        // A faint sheen falling from alpha 14 to 1 over 40 rows. Much taller and 14 - y / 3 would
        // turn negative and wrap to a strong white.
        for (int y = 0; y < 40; ++y)
            blend(image, x, y, Color4B(255, 255, 255, uint8_t(14 - y / 3)));
    }
    return image;
}

// A gold ring with a shadow, behind the avatar.
Image avatarRing() {
    const int size = 112;
    Image image(size, size);
    // Each smaller disc covers the middle of the last, leaving a 3-pixel edge and a 6-pixel gold
    // ring around the dark centre.
    fillCircle(image, 56, 59, 55, Color4B(0, 0, 0, 90));
    fillCircle(image, 56, 56, 55, rgba(theme::PANEL_EDGE));
    fillCircle(image, 56, 56, 52, rgba(theme::GOLD));
    fillCircle(image, 56, 56, 46, rgba(theme::SKY_BOTTOM));
    return image;
}

// The round social-network badge on the avatar.
Image socialBadge() {
    Image image(36, 36);
    fillCircle(image, 18, 18, 17, light());
    fillCircle(image, 18, 18, 14, rgba(theme::SOCIAL));
    label(image, "f", 22, light());
    return image;
}

// The dark pill that holds the coin amount, with room for the plus on the right.
Image coinPill() {
    const int w = 96, h = 52;
    Image image(w, h);
    stamp(image, panel(w, h - 2, Color4B(0, 0, 0, 90), 25, 0), 0, 2);
    // A radius of 24 is half this panel's height of 48, so the ends are full half circles;
    // lowering h needs a smaller radius too.
    stamp(image, panel(w, h - 4, rgba(theme::SKY_BOTTOM, 235), 24, 2), 0, 0);
    return image;
}

Image plusBadge() {
    Image image(34, 34);
    fillCircle(image, 17, 18, 16, Color4B(0, 0, 0, 80));
    fillCircle(image, 17, 17, 15, rgba(theme::PRIMARY));
    strokeLine(image, 10, 17, 24, 17, 4, light());
    strokeLine(image, 17, 10, 17, 24, 4, light());
    return image;
}

// One frame of the turning coin: the face narrows and widens as it turns, the rim shows at the
// sides, a shine runs across.
Image coinFrame(int frame) {
    const int size = 44;
    Image image(size, size);
    // Each frame turns the coin by 30 degrees. Frame 6 would be a half turn, as wide as frame 0,
    // so the six frames loop without a jump.
    const float turn = std::fabs(std::cos(frame * PI / 6));
    // The floor keeps the coin visible edge-on in frame 3, where turn is about 0, and keeps rx
    // usable as a divisor.
    const float rx = std::max(3.f, 19.f * turn);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Scaling by the half axes turns the ellipse into a unit circle, so d is the squared
            // distance and 1 lies on the outline.
            const float dx = (x + 0.5f - 22) / rx, dy = (y + 0.5f - 22) / 19.f;
            const float d = dx * dx + dy * dy;
            if (d > 1.08f)
                continue;
            // Fades the edge from full at d = 0.955 to nothing at 1.08. As d is relative to rx,
            // the fade is narrower in pixels on a narrow coin.
            const float coverage = std::clamp((1.08f - d) * 8, 0.f, 1.f);
            // The rim begins at d = 0.72, about 85% of the way out.
            Color4B c = d > 0.72f ? rgba(theme::PANEL_EDGE) : rgba(theme::GOLD);
            // The shine is a band 0.4 wide in dx that moves right by 0.25 per frame: -1.2 to -0.8
            // in frame 0, and 0.05 to 0.45 in frame 5. The test on d keeps it off the rim.
            if (d <= 0.72f && dx < -0.2f + (frame % 6) * 0.25f - 0.6f && dx > -0.6f + (frame % 6) * 0.25f - 0.6f)
                c = mix(c, light(), 0.5f);
            blend(image, x, y, c, coverage);
        }
    // The "$" isn't squeezed with the coin, so it is drawn just on wide faces: frame 0 at 1 and
    // frame 1 at 0.87 have it, frame 3 doesn't.
    if (turn > 0.5f) {
        Image mark(size, size);
        label(mark, "$", 20, rgba(theme::PANEL_EDGE));
        stamp(image, mark, 0, 0);
    }
    return image;
}

// One frame of the experience star: it swells and a glint turns around it.
Image expFrame(int frame) {
    const int size = 44;
    Image image(size, size);
    // One full sine wave over six frames: the size goes 1, 1.10, 1.10, 1, 0.90, 0.90 and then
    // repeats.
    const float swell = 1.f + 0.12f * std::sin(frame * PI / 3);
    fillStar(image, 22, 23, 20 * swell, 9 * swell, rgba(theme::PANEL_EDGE));
    fillStar(image, 22, 22, 17 * swell, 7.5f * swell, rgba(theme::GOLD));
    fillCircle(image, 19, 18, 4, Color4B(255, 255, 255, 110));
    // The glint makes one round in the same six frames. It starts at the right and, as rows grow
    // downwards, moves clockwise.
    const float a = frame * PI / 3;
    fillStar(image, 22 + 17 * std::cos(a), 22 + 17 * std::sin(a), 5, 2, light());
    return image;
}

// Menu icons, white with a soft outline, 72 points square.
Image icon() {
    return Image(72, 72);
}

// Runs the same drawing twice, in the dark colour with grow = 3 and in white with grow = 0. draw
// must add grow to its widths, about half on each side, or no outline shows around the white.
void outlined(Image& image, const std::function<void(Image&, const Color4B&, float)>& draw) {
    Image shade = icon();
    draw(shade, outline(), 3);
    Image front = icon();
    draw(front, light(), 0);
    // The shade goes below the front and 2 pixels lower, so the outline is heavier at the bottom
    // and reads as a shadow.
    stamp(image, shade, 0, 2);
    stamp(image, front, 0, 0);
}

Image duelIcon() {
    Image image = icon();
    outlined(image, [](Image& im, const Color4B& c, float grow) {
        strokeLine(im, 14, 14, 54, 54, 7 + grow, c);
        strokeLine(im, 58, 14, 18, 54, 7 + grow, c);
        strokeLine(im, 44, 58, 58, 44, 6 + grow, c);
        strokeLine(im, 14, 44, 28, 58, 6 + grow, c);
    });
    // Drawn after outlined, so the star lies over the crossing strokes and has no outline of its
    // own.
    fillStar(image, 36, 30, 9, 4, rgba(theme::GOLD));
    return image;
}

Image targetIcon() {
    Image image = icon();
    fillCircle(image, 36, 38, 30, outline());
    // Radii of 29, 22, 15 and 8 give rings 7 pixels wide; each disc must follow the larger one.
    fillCircle(image, 36, 36, 29, light());
    fillCircle(image, 36, 36, 22, rgba(theme::DANGER));
    fillCircle(image, 36, 36, 15, light());
    fillCircle(image, 36, 36, 8, rgba(theme::DANGER));
    strokeLine(image, 36, 36, 60, 12, 4, rgba(theme::OUTLINE));
    fillStar(image, 60, 12, 8, 3, rgba(theme::GOLD));
    return image;
}

Image flagIcon() {
    Image image = icon();
    outlined(image, [](Image& im, const Color4B& c, float grow) {
        strokeLine(im, 18, 10, 18, 64, 5 + grow, c);
        for (int y = 12; y < 40; ++y)
            for (int x = 20; x < 58; ++x) {
                // One full wave over the flag's 38 columns, 4 pixels high. The upper and lower
                // edges use the same shift, so the cloth keeps its height.
                const float wave = 4 * std::sin((x - 20) * PI / 19);
                if (y > 12 + wave - grow / 2 && y < 38 + wave + grow / 2)
                    blend(im, x, y, c);
            }
    });
    return image;
}

Image trophyIcon() {
    Image image = icon();
    outlined(image, [](Image& im, const Color4B& c, float grow) {
        for (int y = 10; y < 38; ++y) {
            // The cup narrows by 0.35 pixels a side per row, from 18 at the rim to about 8.6 at
            // its foot.
            const float half = 18 - (y - 10) * 0.35f + grow / 2;
            for (int x = int(36 - half); x < int(36 + half); ++x)
                blend(im, x, y, c);
        }
        strokeArc(im, 18, 22, 8, PI / 2, 3 * PI / 2, 4 + grow, c);
        strokeArc(im, 54, 22, 8, -PI / 2, PI / 2, 4 + grow, c);
        strokeLine(im, 36, 36, 36, 52, 6 + grow, c);
        // The size grows by grow and the corner moves back by half of it, so the outline stays
        // centred on the foot.
        stamp(im, panel(int(28 + grow), int(8 + grow), c, 3, 0), int(22 - grow / 2), int(52 - grow / 2));
    });
    fillStar(image, 36, 23, 7, 3, rgba(theme::GOLD));
    return image;
}

Image friendsIcon() {
    Image image = icon();
    outlined(image, [](Image& im, const Color4B& c, float grow) {
        fillCircle(im, 26, 24, 10 + grow / 2, c);
        fillCircle(im, 48, 26, 9 + grow / 2, c);
        for (int y = 38; y < 62; ++y)
            for (int x = 4; x < 70; ++x) {
                // (a, b) and (e, f) are positions relative to two shoulder ellipses. One combined
                // test blends each pixel once, so the half-transparent outline doesn't darken
                // where the ellipses overlap.
                const float a = (x - 26) / (18 + grow), b = (y - 60) / (22 + grow);
                const float e = (x - 49) / (15 + grow), f = (y - 60) / (19 + grow);
                if ((a * a + b * b < 1 && y < 60 + grow) || (e * e + f * f < 1 && y < 60 + grow))
                    blend(im, x, y, c);
            }
    });
    return image;
}

Image giftIcon() {
    Image image = icon();
    outlined(image, [](Image& im, const Color4B& c, float grow) {
        stamp(im, panel(int(48 + grow), int(32 + grow), c, 4, 0), int(12 - grow / 2), int(30 - grow / 2));
        stamp(im, panel(int(54 + grow), int(10 + grow), c, 3, 0), int(9 - grow / 2), int(20 - grow / 2));
        strokeArc(im, 28, 16, 7, 0, PI, 4 + grow, c);
        strokeArc(im, 44, 16, 7, 0, PI, 4 + grow, c);
    });
    // The ribbon is centred on column 36 and runs from row 20, the lid's top, to 62, the box's
    // foot.
    stamp(image, panel(8, 42, rgba(theme::DANGER), 0, 0), 32, 20);
    return image;
}

Image videoIcon() {
    Image image = icon();
    outlined(image, [](Image& im, const Color4B& c, float grow) {
        stamp(im, panel(int(56 + grow), int(42 + grow), c, 10, 0), int(8 - grow / 2), int(15 - grow / 2));
    });
    // The play triangle cut in the screen.
    for (int y = 24; y < 49; ++y) {
        // Rows are longest in the middle, so the triangle points right: row 36 has half = 11.5 and
        // 18 pixels. Row 24 gives -0.5, which truncates to an empty row.
        const float half = 12 - std::fabs(y - 36.5f);
        for (int x = 30; x < 30 + int(half * 1.6f); ++x)
            blend(image, x, y, rgba(theme::SECONDARY));
    }
    return image;
}

// The small round buttons' faces (settings, help, information, news), 60 points.
Image roundButton(const Color4B& fill, bool pressed) {
    const int size = 64;
    Image image(size, size);
    fillCircle(image, 32, 35, 30, Color4B(0, 0, 0, 90));
    fillCircle(image, 32, 32, 30, rgba(theme::TEXT_LIGHT));
    // Pressed, the face is 20% darker and the highlight below drops from alpha 40 to 18; the shape
    // stays put, so glyphs fit both states.
    fillCircle(image, 32, 32, 26, pressed ? mix(fill, Color4B(0, 0, 0, 255), 0.2f) : fill);
    fillCircle(image, 32, 24, 16, Color4B(255, 255, 255, pressed ? 18 : 40));
    return image;
}

Image gearGlyph() {
    Image image(40, 40);
    for (int i = 0; i < 8; ++i) {
        const float a = i * PI / 4;
        // The teeth start at 9 from the centre, inside the 12-pixel disc drawn next, which hides
        // their inner ends.
        strokeLine(image, 20 + 9 * std::cos(a), 20 + 9 * std::sin(a), 20 + 16 * std::cos(a), 20 + 16 * std::sin(a), 6,
                   light());
    }
    fillCircle(image, 20, 20, 12, light());
    // The colour is that of the released settings button in drawHome, which makes the hole look
    // cut through.
    fillCircle(image, 20, 20, 5, rgba(theme::SECONDARY));
    return image;
}

Image letterGlyph(const char* text) {
    Image image(40, 40);
    label(image, text, 28, light());
    return image;
}

Image mailGlyph() {
    Image image(40, 40);
    stamp(image, panel(30, 22, light(), 3, 0), 5, 9);
    // The two strokes meet at (20,22) to form the flap, in the fill of the mail button, so they
    // read as gaps in the envelope.
    strokeLine(image, 7, 11, 20, 22, 3, rgba(theme::PRIMARY));
    strokeLine(image, 33, 11, 20, 22, 3, rgba(theme::PRIMARY));
    return image;
}

// face is the function's own copy to draw on; glyph is just read, so one glyph serves both button
// states.
Image withGlyph(Image face, const Image& glyph) {
    stamp(face, glyph, (face.getWidth() - glyph.getWidth()) / 2, (face.getHeight() - glyph.getHeight()) / 2 - 1);
    return face;
}

// The warning bubble: a red card with a white edge; drawn nine-slice.
Image warningBubble() {
    const int w = 96, h = 60;
    Image image(w, h);
    stamp(image, panel(w - 4, h - 6, Color4B(0, 0, 0, 90), 20, 0), 2, 6);
    // The red card is inset by 4 with a radius 4 smaller, which keeps the white edge even round
    // the corners. The shadow, 6 rows lower, ends on the last row.
    stamp(image, panel(w - 4, h - 6, light(), 20, 0), 2, 0);
    stamp(image, panel(w - 12, h - 14, rgba(theme::DANGER), 16, 0), 6, 4);
    return image;
}

// The badge shown while a video loads: a screen with the play triangle in a glowing disc.
Image videoBadge() {
    const int size = 160;
    Image image(size, size);
    fillCircle(image, 80, 80, 78, rgba(theme::GOLD, 50));
    fillCircle(image, 80, 82, 62, Color4B(0, 0, 0, 90));
    fillCircle(image, 80, 80, 62, light());
    fillCircle(image, 80, 80, 56, rgba(theme::SECONDARY));
    for (int y = 52; y < 109; ++y) {
        // The same row-by-row triangle as in videoIcon. It is about 42 wide from column 66, so a
        // third of its width falls on 80, the disc's centre, and it looks balanced.
        const float half = 28 - std::fabs(y - 80.5f);
        for (int x = 66; x < 66 + int(half * 1.5f); ++x)
            blend(image, x, y, light());
    }
    return image;
}

void drawHome(const Output& out) {
    writePicture(out.res, "home_topbar.png", topBar());
    writePicture(out.res, "home_avatar_ring.png", avatarRing());
    writePicture(out.res, "home_social_badge.png", socialBadge());
    writePicture(out.res, "home_coin_pill.png", coinPill());
    writePicture(out.res, "home_plus.png", plusBadge());
    writePicture(out.res, "home_icon_duel.png", duelIcon());
    writePicture(out.res, "home_icon_practice.png", targetIcon());
    writePicture(out.res, "home_icon_mission.png", flagIcon());
    writePicture(out.res, "home_icon_ranking.png", trophyIcon());
    writePicture(out.res, "home_icon_invite.png", friendsIcon());
    writePicture(out.res, "home_icon_share.png", giftIcon());
    writePicture(out.res, "home_icon_video.png", videoIcon());
    // Each glyph is drawn once and stamped on both the released and the pressed face.
    struct Round {
        const char* name;
        theme::Rgb fill;
        Image glyph;
    } rounds[] = {{"home_btn_setting", theme::SECONDARY, gearGlyph()},
                  {"home_btn_help", theme::GOLD, letterGlyph("?")},
                  {"home_btn_info", theme::SOCIAL, letterGlyph("i")},
                  {"home_btn_mail", theme::PRIMARY, mailGlyph()}};
    for (const Round& r : rounds) {
        writePicture(out.res, std::string(r.name) + ".png", withGlyph(roundButton(rgba(r.fill), false), r.glyph));
        writePicture(out.res, std::string(r.name) + "_pressed.png",
                     withGlyph(roundButton(rgba(r.fill), true), r.glyph));
    }
    writePicture(out.res, "home_warning.png", warningBubble());
    writePicture(out.res, "home_video_badge.png", videoBadge());
    // The animated icons are frames of the home sheet (loaded last at start-up).
    std::vector<Frame> frames;
    for (int i = 1; i <= 6; ++i) {
        // File names count from 1, while the drawing functions take 0 to 5, so that the first
        // frame has angle 0.
        frames.push_back({"ic_coin_" + std::to_string(i) + ".png", coinFrame(i - 1)});
        frames.push_back({"exp_" + std::to_string(i) + ".png", expFrame(i - 1)});
    }
    // This just queues the frames; they share the "home" sheet with those added by the duel art.
    addFrames("home", std::move(frames));
}

}  // namespace

// "40-home" sorts after "40-duel", so these frames are packed behind the duel's. A new name can
// change the sheet's layout.
QV_ART_GENERATOR("40-home", drawHome);

}  // namespace artgen
