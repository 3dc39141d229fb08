// The home menu's windows: the twelve avatars, the log-out button, the leaderboard's tabs,
// podium rows and medals, the list frames and rows, and the on/off switches.
#include <algorithm>
#include <cmath>
#include <string>

#include "ArtKit.h"

namespace artgen {
namespace {

constexpr float PI = 3.14159265f;

// A whole anti-aliased ring of the given width centred on the radius.
void ring(Image& image, float cx, float cy, float radius, float width, const Color4B& c) {
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
            const float coverage = std::clamp(width / 2 + 0.5f - d, 0.f, 1.f);
            if (coverage > 0)
                blend(image, x, y, c, coverage);
        }
}

// A round face on a coloured disc; `style` (0 to 11) picks the colour, the hair and the mouth.
Image avatar(int style) {
    const int size = 64;
    Image image(size, size);
    const theme::Rgb fills[] = {theme::PRIMARY, theme::SECONDARY, theme::SOCIAL,    theme::DANGER,
                                theme::GOLD,    theme::SKY_TOP,   theme::PANEL_EDGE};
    const Color4B back = rgba(fills[style % 7]);
    const Color4B rim = mix(back, Color4B(0, 0, 0, 255), 0.3f);
    fillCircle(image, 32, 32, 31, rim);
    fillCircle(image, 32, 32, 28, back);
    fillCircle(image, 26, 20, 14, Color4B(255, 255, 255, 40));
    // The face.
    const Color4B skin =
        style % 3 == 0 ? rgba(theme::PANEL) : mix(rgba(theme::PANEL), rgba(theme::PRIMARY), 0.18f * (style % 3));
    fillCircle(image, 32, 35, 17, skin);
    // Hair or hat.
    const Color4B hair = style % 2 == 0 ? rgba(theme::OUTLINE) : mix(rgba(theme::OUTLINE), rgba(theme::GOLD), 0.45f);
    switch (style % 4) {
        case 0:  // fringe
            strokeArc(image, 32, 35, 15, PI * 0.05f, PI * 0.95f, 7, hair);
            break;
        case 1:  // cap
            strokeArc(image, 32, 35, 16, PI * 0.1f, PI * 0.9f, 9, rgba(theme::DANGER));
            strokeLine(image, 30, 21, 52, 23, 4, rgba(theme::DANGER));
            break;
        case 2:  // bun
            strokeArc(image, 32, 35, 15, PI * 0.0f, PI * 1.0f, 6, hair);
            fillCircle(image, 32, 14, 7, hair);
            break;
        default:  // spikes
            for (int i = 0; i < 5; ++i) {
                const float a = PI * (0.15f + 0.175f * i);
                strokeLine(image, 32 + 12 * std::cos(a), 35 - 12 * std::sin(a), 32 + 21 * std::cos(a),
                           35 - 21 * std::sin(a), 5, hair);
            }
            break;
    }
    // Eyes and mouth.
    const Color4B ink = rgba(theme::OUTLINE);
    // Picture rows run downwards; arcs count their angles upwards.
    fillCircle(image, 26, 34, 2.4f, ink);
    fillCircle(image, 38, 34, 2.4f, ink);
    if (style % 3 == 1) {
        fillCircle(image, 32, 43, 3.2f, ink);  // surprised
    } else {
        strokeArc(image, 32, 38, 6, PI * 1.15f, PI * 1.85f, 2.2f, ink);  // smile
    }
    if (style >= 6) {  // glasses
        ring(image, 26, 34, 4.5f, 1.6f, ink);
        ring(image, 38, 34, 4.5f, 1.6f, ink);
    }
    fillCircle(image, 22, 40, 2.5f, rgba(theme::DANGER, 90));
    fillCircle(image, 42, 40, 2.5f, rgba(theme::DANGER, 90));
    return image;
}

// The avatar's frame: a white disc, also the clipping mask of social photos.
Image avatarFrame() {
    Image image(96, 96);
    fillCircle(image, 48, 48, 47, rgba(theme::TEXT_LIGHT));
    return image;
}

Image logoutButton() {
    Image image = glossyButton(160, 60, rgba(theme::DANGER), false);
    // A door with an arrow leaving it.
    stamp(image, panel(18, 26, Color4B(0, 0, 0, 0), 3, 3), 22, 18);
    strokeLine(image, 34, 31, 50, 31, 4, rgba(theme::TEXT_LIGHT));
    strokeLine(image, 44, 25, 50, 31, 4, rgba(theme::TEXT_LIGHT));
    strokeLine(image, 44, 37, 50, 31, 4, rgba(theme::TEXT_LIGHT));
    return image;
}

// Medal colours of the podium: gold, silver, bronze.
Color4B podium(int place) {
    if (place == 1)
        return rgba(theme::GOLD);
    if (place == 2)
        return mix(rgba(theme::TEXT_SOFT), rgba(theme::TEXT_LIGHT), 0.4f);
    return mix(rgba(theme::PRIMARY), rgba(theme::PANEL_EDGE), 0.45f);
}

// A medal with its place on it and two ribbon tails.
Image medal(int place) {
    const int size = 56;
    Image image(size, size);
    const Color4B metal = podium(place);
    strokeLine(image, 20, 8, 26, 26, 8, rgba(theme::DANGER));
    strokeLine(image, 36, 8, 30, 26, 8, rgba(theme::SOCIAL));
    fillCircle(image, 28, 33, 20, mix(metal, Color4B(0, 0, 0, 255), 0.3f));
    fillCircle(image, 28, 33, 17, metal);
    fillCircle(image, 24, 38, 8, Color4B(255, 255, 255, 70));
    Image number(size, size);
    label(number, std::to_string(place), 22, rgba(theme::OUTLINE));
    stamp(image, number, 0, 5);
    return image;
}

// A row of the leaderboard: a rounded bar, tinted for the podium rows.
Image row(int w, int h, const Color4B& fill, const Color4B& edge) {
    Image image(w, h);
    stamp(image, panel(w, h, edge, 16, 0), 0, 0);
    stamp(image, panel(w - 6, h - 6, fill, 13, 0), 3, 3);
    for (int y = 3; y < h / 2; ++y)
        for (int x = 6; x < w - 6; ++x)
            blend(image, x, y, Color4B(255, 255, 255, 255), 0.05f);
    return image;
}

Image topRow(int place) {
    const Color4B metal = podium(place);
    return row(460, 84, mix(rgba(theme::BAR), metal, 0.28f), metal);
}

// The change-avatar badge: a pencil on a gold disc.
Image editBadge() {
    Image image(44, 44);
    fillCircle(image, 22, 21, 21, rgba(theme::OUTLINE));
    fillCircle(image, 22, 22, 19, rgba(theme::GOLD));
    strokeLine(image, 13, 13, 29, 29, 7, rgba(theme::TEXT_LIGHT));
    strokeLine(image, 13, 13, 29, 29, 3, rgba(theme::PRIMARY));
    fillCircle(image, 12, 12, 3, rgba(theme::OUTLINE));
    return image;
}

// The ring around the avatar in use, with a tick.
Image currentMark() {
    Image image(96, 96);
    ring(image, 48, 48, 44, 6, rgba(theme::GOLD));
    fillCircle(image, 78, 20, 14, rgba(theme::SECONDARY));
    // A tick (picture rows run down): a short stroke down to the right, a long one up.
    strokeLine(image, 70, 20, 76, 26, 4, rgba(theme::TEXT_LIGHT));
    strokeLine(image, 76, 26, 86, 13, 4, rgba(theme::TEXT_LIGHT));
    return image;
}

// A language row: the cream card with a warm edge.
Image languageRow() {
    return row(96, 72, rgba(theme::PANEL), rgba(theme::PANEL_EDGE));
}

// The flag shown when a language's flag did not download: a plain banner with a question mark.
Image missingFlag() {
    Image image(60, 40);
    stamp(image, panel(60, 40, mix(rgba(theme::TEXT_SOFT), rgba(theme::BAR), 0.3f), 6, 2), 0, 0);
    label(image, "?", 24, rgba(theme::TEXT_LIGHT));
    return image;
}

// The web page badge: a globe on a page.
Image pageIcon() {
    Image image(120, 120);
    stamp(image, panel(96, 112, rgba(theme::TEXT_LIGHT), 14, 3), 12, 4);
    fillCircle(image, 60, 60, 32, rgba(theme::SOCIAL));
    ring(image, 60, 60, 32, 3, rgba(theme::BAR));
    strokeLine(image, 28, 60, 92, 60, 3, rgba(theme::TEXT_LIGHT));
    ring(image, 60, 60, 16, 3, rgba(theme::TEXT_LIGHT));
    strokeLine(image, 60, 28, 60, 92, 3, rgba(theme::TEXT_LIGHT));
    return image;
}

// The on/off switch: a pill with its knob at the right (on) or the left (off).
Image toggle(bool on) {
    const int w = 96, h = 48;
    Image image(w, h);
    const Color4B body = on ? rgba(theme::SECONDARY) : mix(rgba(theme::TEXT_SOFT), rgba(theme::BAR), 0.45f);
    stamp(image, panel(w, h - 2, Color4B(0, 0, 0, 70), 23, 0), 0, 2);
    stamp(image, panel(w - 2, h - 4, body, 22, 0), 1, 0);
    const float knobX = on ? w - 25.f : 24.f;
    fillCircle(image, knobX, h / 2.f - 1, 18, Color4B(0, 0, 0, 50));
    fillCircle(image, knobX, h / 2.f, 17, rgba(theme::TEXT_LIGHT));
    Image caption(w - 40, h);
    label(caption, on ? "ON" : "OFF", 15, rgba(theme::TEXT_LIGHT));
    stamp(image, caption, on ? 6 : 36, -1);
    return image;
}

// A leaderboard tab that is not chosen: the bar colour with a soft top light.
Image tabNormal() {
    return glossyButton(108, 84, mix(rgba(theme::BAR), rgba(theme::SKY_TOP), 0.5f), false);
}

void drawMenu(const Output& out) {
    std::vector<Frame> profile;
    for (int i = 1; i <= 12; ++i)
        profile.push_back({"avt" + std::to_string(i) + ".png", avatar(i - 1)});
    profile.push_back({"bg_avt.png", avatarFrame()});
    profile.push_back({"btn_edit.png", editBadge()});
    profile.push_back({"avt_current.png", currentMark()});
    profile.push_back({"btn_logout.png", logoutButton()});
    Image socialDefault = avatarFrame();
    fillCircle(socialDefault, 48, 48, 44, rgba(theme::SOCIAL));
    fillCircle(socialDefault, 48, 38, 16, rgba(theme::TEXT_LIGHT));
    strokeArc(socialDefault, 48, 8, 30, PI * 0.2f, PI * 0.8f, 14, rgba(theme::TEXT_LIGHT));
    profile.push_back({"fb-default.png", socialDefault});
    addFrames("profile", std::move(profile));
    writePicture(out.res, "bg_avt.png", avatarFrame());
    writePicture(out.res, "fb-default.png", socialDefault);

    std::vector<Frame> ranking;
    for (int place = 1; place <= 3; ++place) {
        ranking.push_back({"bg_top" + std::to_string(place) + ".png", topRow(place)});
        ranking.push_back({"top" + std::to_string(place) + ".png", medal(place)});
    }
    ranking.push_back(
        {"bg_ranking.png", row(460, 68, rgba(theme::BAR), mix(rgba(theme::BAR), rgba(theme::TEXT_SOFT), 0.3f))});
    ranking.push_back(
        {"rank_me.png", row(460, 84, mix(rgba(theme::BAR), rgba(theme::PRIMARY), 0.35f), rgba(theme::PRIMARY))});
    addFrames("ranking", std::move(ranking));
    writePicture(out.res, "c_btn_tab_normal.png", tabNormal());
    // The frame behind the leaderboard and the profile's statistics.
    writePicture(out.res, "list_frame.png", row(120, 120, rgba(theme::SKY_BOTTOM, 200), rgba(theme::BAR)));

    writePicture(out.res, "lang_row.png", languageRow());
    writePicture(out.res, "lang_flag_missing.png", missingFlag());
    writePicture(out.res, "webview_page.png", pageIcon());

    addFrames("home", {{"btn_on.png", toggle(true)}, {"btn_off.png", toggle(false)}});
    writePicture(out.res, "btn_on.png", toggle(true));
    writePicture(out.res, "btn_off.png", toggle(false));
}

}  // namespace

QV_ART_GENERATOR("40-menu", drawMenu);

}  // namespace artgen
