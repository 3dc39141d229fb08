// The duel's art: the choice marks and answered badges, the opponent's thinking dots, the result
// banners in both languages, the chat bubble and the 24 emoticon faces (the answer cards are
// the offline screen's, OfflineArt.cpp). Colours come from the theme's palette.
#include <cmath>
#include <string>

#include "ArtKit.h"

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
    fillCircle(image, c, c, c - 2, rgba(theme::PANEL_EDGE));
    fillCircle(image, c, c, c - 4, rgba(theme::GOLD));
    fillCircle(image, c - 6, c - 8, 9, Color4B(255, 255, 255, 50));
    const Color4B ink = rgba(theme::TEXT_DARK);
    const int eyes = index % 4, mouth = (index / 4) % 6;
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

void drawDuel(const Output&) {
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
