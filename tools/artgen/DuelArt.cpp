// The duel's art: the choice marks and answered badges, the opponent's thinking dots, the result
// banners in both languages, the chat bubble and the 24 emoticon faces (the answer cards are
// the offline screen's, OfflineArt.cpp). Colours come from the theme's palette.
#include <cmath>
#include <string>

#include "ArtKit.h"
#include "engine/text/TextRenderer.h"

namespace artgen {
namespace {

// A round badge with a white tick or cross.
Image markBadge(int size, bool right, const Color4B& fill) {
    Image image(size, size);
    const float c = size * 0.5f;
    fillCircle(image, c, c + 1.5f, c - 1, Color4B(0, 0, 0, 70));
    fillCircle(image, c, c, c - 1, rgba(theme::TEXT_LIGHT));
    fillCircle(image, c, c, c - 3.5f, fill);
    const float w = size * 0.13f;
    const Color4B white = rgba(theme::TEXT_LIGHT);
    if (right) {
        strokeLine(image, size * 0.27f, size * 0.50f, size * 0.43f, size * 0.68f, w, white);
        strokeLine(image, size * 0.43f, size * 0.68f, size * 0.74f, size * 0.33f, w, white);
    } else {
        strokeLine(image, size * 0.32f, size * 0.32f, size * 0.68f, size * 0.68f, w, white);
        strokeLine(image, size * 0.68f, size * 0.32f, size * 0.32f, size * 0.68f, w, white);
    }
    return image;
}

// A banner: a glossy ribbon with folded ends and the word on it.
Image banner(const std::string& word, const Color4B& fill) {
    const int w = 300, h = 110;
    Image image(w, h);
    const Color4B shade = mix(fill, Color4B(0, 0, 0, 255), 0.35f);
    // Folded ends behind the middle.
    stamp(image, panel(70, 50, shade, 10, 0), 0, 38);
    stamp(image, panel(70, 50, shade, 10, 0), w - 70, 38);
    stamp(image, glossyButton(250, 84, fill, false), 25, 10);
    fillStar(image, 46, 52, 12, 5, rgba(theme::GOLD));
    fillStar(image, w - 46, 52, 12, 5, rgba(theme::GOLD));
    Image text(250, 84);
    label(text, word, word.size() > 6 ? 30 : 40, rgba(theme::TEXT_LIGHT));
    stamp(image, text, 25, 8);
    return image;
}

// A speech bubble with a small tail at the bottom left.
Image chatBubble() {
    const int w = 120, h = 56;
    Image image(w, h);
    stamp(image, panel(w - 4, h - 12, Color4B(0, 0, 0, 60), 16, 0), 3, 2);
    stamp(image, panel(w - 4, h - 12, rgba(theme::PANEL), 16, 2), 0, 8);
    for (int i = 0; i < 12; ++i)
        strokeLine(image, 22.f, float(h - 4 - i * 0.2f), 22.f + i, float(h - 14), 2.f, rgba(theme::PANEL));
    return image;
}

// A mouth: a parabola through (cx ± half, cy) whose middle sits `depth` lower (picture rows
// grow downwards, so a positive depth smiles).
void curve(Image& image, float cx, float cy, float half, float depth, float width, const Color4B& c) {
    const int steps = 10;
    for (int i = 0; i < steps; ++i) {
        const float t0 = -1.f + 2.f * i / steps, t1 = -1.f + 2.f * (i + 1) / steps;
        strokeLine(image, cx + t0 * half, cy + depth * (1 - t0 * t0), cx + t1 * half, cy + depth * (1 - t1 * t1), width,
                   c);
    }
}

// Emoticon faces: 24 mixes of eyes and mouths on a golden disc.
Image face(int index) {
    const int size = 48;
    Image image(size, size);
    const float c = size * 0.5f;
    fillCircle(image, c, c + 1.5f, c - 1, Color4B(0, 0, 0, 60));
    // Each of the 24 is told apart at a glance: its colour, its eyes, its mouth and an extra
    // (cheeks, a tear, a sweat drop, brows) all change from one to the next.
    const theme::Rgb skins[] = {theme::GOLD, theme::PRIMARY, theme::SECONDARY, theme::PANEL, theme::DANGER, theme::TEXT_SOFT};
    const Color4B skin = rgba(skins[(index + index / 6) % 6]);
    fillCircle(image, c, c, c - 2, rgba(theme::PANEL_EDGE));
    fillCircle(image, c, c, c - 4, skin);
    fillCircle(image, c - 6, c - 8, 9, Color4B(255, 255, 255, 60));
    const Color4B ink = rgba(theme::TEXT_DARK);
    const int eyes = index % 4, mouth = (index / 4) % 6;
    switch (index % 5) {
        case 1:  // cheeks
            fillCircle(image, c - 13, c + 4, 4.f, Color4B(255, 120, 140, 170));
            fillCircle(image, c + 13, c + 4, 4.f, Color4B(255, 120, 140, 170));
            break;
        case 2:  // a tear
            fillCircle(image, c - 9, c + 4, 3.f, Color4B(90, 170, 255, 230));
            fillCircle(image, c - 9, c + 1.5f, 2.f, Color4B(90, 170, 255, 230));
            break;
        case 3:  // a sweat drop
            fillCircle(image, c + 15, c - 12, 3.5f, Color4B(150, 210, 255, 240));
            break;
        case 4:  // brows
            strokeLine(image, c - 12, c - 12, c - 4, c - 10, 2.f, ink);
            strokeLine(image, c + 4, c - 10, c + 12, c - 12, 2.f, ink);
            break;
        default:
            break;
    }
    // Eyes: dots, closed arcs, winks, hearts.
    for (int side = -1; side <= 1; side += 2) {
        const float ex = c + side * 8.f, ey = c - 4.f;
        switch (eyes) {
            case 0:
                fillCircle(image, ex, ey, 3.f, ink);
                break;
            case 1:
                curve(image, ex, ey, 4.f, -3.f, 2.f, ink);
                break;
            case 2:
                if (side < 0)
                    fillCircle(image, ex, ey, 3.f, ink);
                else
                    strokeLine(image, ex - 4, ey, ex + 4, ey, 2.f, ink);
                break;
            default:
                fillStar(image, ex, ey, 4.5f, 2.5f, rgba(theme::DANGER));
                break;
        }
    }
    const float my = c + 8.f;
    switch (mouth) {
        case 0:
            curve(image, c, my - 2, 9.f, 5.f, 2.5f, ink);
            break;  // smile
        case 1:
            fillCircle(image, c, my, 4.5f, ink);
            break;  // oh
        case 2:
            strokeLine(image, c - 7, my, c + 7, my, 2.5f, ink);
            break;  // flat
        case 3:
            curve(image, c, my + 3, 8.f, -5.f, 2.5f, ink);
            break;  // frown
        case 4:     // grin
            curve(image, c, my - 3, 10.f, 7.f, 3.f, ink);
            strokeLine(image, c - 9, my - 3, c + 9, my - 3, 2.f, ink);
            break;
        default:  // tongue
            curve(image, c, my - 2, 8.f, 4.f, 2.5f, ink);
            fillCircle(image, c + 3, my + 4, 3.5f, rgba(theme::DANGER));
            break;
    }
    return image;
}

// A soft round glow: `colour` at the middle fading out to nothing at the edge.
Image glow(int size, const Color4B& colour) {
    Image image(size, size);
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            if (d >= 1.f) continue;
            const float fall = (1.f - d) * (1.f - d);
            blend(image, x, y, Color4B(colour.r, colour.g, colour.b, static_cast<uint8_t>(colour.a * fall)));
        }
    return image;
}

// Rays around the winner: `count` gold wedges fading out towards the edge.
Image rays(int size, int count, const Color4B& colour) {
    Image image(size, size);
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c;
            const float d = std::hypot(dx, dy) / c;
            if (d >= 1.f || d < 0.2f) continue;
            const float angle = std::atan2(dy, dx) * count / (2 * 3.14159265f);
            const float wedge = std::fabs(angle - std::round(angle));  // 0 on a ray, 0.5 between
            if (wedge > 0.22f) continue;
            const float edge = std::min(1.f, (0.22f - wedge) / 0.06f);
            blend(image, x, y, Color4B(colour.r, colour.g, colour.b, static_cast<uint8_t>(colour.a * (1.f - d) * edge)));
        }
    return image;
}

// The experience badge beside the points gained: a purple pill with "EXP" large enough to read.
Image expBadge() {
    Image image = glossyButton(64, 32, rgba(theme::SOCIAL), false);
    engine::TextStyle style;
    style.fontFile = engine::TextRenderer::resolveFontFile(theme::FONT_BOLD);
    style.fontSize = 18;
    style.color = rgba(theme::TEXT_LIGHT);
    style.outlineSize = 2;
    style.outlineColor = rgba(theme::OUTLINE);
    Image text;
    engine::TextRenderer::render("EXP", style, text);
    stamp(image, text, (64 - text.getWidth()) / 2, (32 - text.getHeight()) / 2);
    return image;
}

void drawDuel(const Output& out) {
    // The winner's light on the result screen: a warm glow and slowly turning rays.
    writePicture(out.res, "light_1.png", glow(160, rgba(theme::GOLD, 230)));
    writePicture(out.res, "light_2.png", rays(220, 14, rgba(theme::GOLD, 200)));
    writePicture(out.res, "exp.png", expBadge());
    addFrames("home", {
                          {"ic_dung.png", markBadge(30, true, rgba(theme::SECONDARY))},
                          {"ic_sai.png", markBadge(30, false, rgba(theme::DANGER))},
                          {"ic_true2.png", markBadge(32, true, rgba(theme::SECONDARY))},
                          {"ic_false2.png", markBadge(32, false, rgba(theme::DANGER))},
                          {"win_vn.png", banner("THẮNG", rgba(theme::PRIMARY))},
                          {"win_en.png", banner("YOU WIN", rgba(theme::PRIMARY))},
                          {"lose_vn.png", banner("THUA", rgba(theme::SOCIAL))},
                          {"lose_en.png", banner("YOU LOSE", rgba(theme::SOCIAL))},
                          {"hoa.png", banner("HÒA", rgba(theme::SECONDARY))},
                          {"draw.png", banner("DRAW", rgba(theme::SECONDARY))},
                      });
    std::vector<Frame> thinking;
    for (int i = 1; i <= 4; ++i) {
        Image dots(48, 16);
        for (int d = 0; d < 3; ++d)
            fillCircle(dots, 8.f + d * 16.f, 8.f, d < i ? 5.f : 3.f,
                       d < i ? rgba(theme::TEXT_LIGHT) : rgba(theme::TEXT_SOFT, 140));
        thinking.push_back({"think" + std::to_string(i) + ".png", dots});
    }
    addFrames("home", std::move(thinking));
    std::vector<Frame> chat;
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.png", i + 1);
        chat.push_back({name, face(i)});
    }
    chat.push_back({"chat_bubble.png", chatBubble()});
    addFrames("chat", std::move(chat));
}

}  // namespace

QV_ART_GENERATOR("40-duel", drawDuel);

}  // namespace artgen
