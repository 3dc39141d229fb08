// The shared look: the background, the button flavours, the dialog frame and ribbon, the close
// button, the wait overlays' icons. Colours come from the theme's palette.
#include <cmath>

#include "ArtKit.h"

namespace artgen {
namespace {

// The menu background: the sky gradient with soft glows and a scatter of faint stars.
Image skyBackground() {
    Image image = background(480, 800, rgba(theme::SKY_TOP), rgba(theme::SKY_BOTTOM));
    fillCircle(image, 80, 140, 150, Color4B(255, 255, 255, 14));
    fillCircle(image, 420, 560, 190, Color4B(255, 200, 120, 12));
    fillCircle(image, 240, 820, 260, Color4B(255, 136, 32, 18));
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    };
    for (int i = 0; i < 70; ++i) {
        float x = float(next() % 480), y = float(next() % 800), r = 0.8f + float(next() % 100) / 60.f;
        fillCircle(image, x, y, r, Color4B(255, 255, 255, uint8_t(60 + next() % 120)));
    }
    for (int i = 0; i < 6; ++i) {
        float x = float(40 + next() % 400), y = float(40 + next() % 720);
        fillStar(image, x, y, 9, 4, Color4B(255, 220, 120, 90));
    }
    return image;
}

// The dialog body: cream card with a warm edge, an inner line and a drop shadow.
Image dialogFrame() {
    const int size = 132;
    Image image(size, size);
    stamp(image, panel(size - 8, size - 8, Color4B(0, 0, 0, 90), 30, 0), 6, 8);
    stamp(image, panel(size - 8, size - 8, rgba(theme::PANEL_EDGE), 30, 0), 0, 0);
    stamp(image, panel(size - 20, size - 20, rgba(theme::PANEL), 24, 0), 6, 6);
    stamp(image, panel(size - 28, size - 28, Color4B(0, 0, 0, 0), 20, 2), 10, 10);
    // A faint line inside the edge.
    Image line = panel(size - 28, size - 28, Color4B(0, 0, 0, 0), 20, 0);
    for (int y = 0; y < line.getHeight(); ++y)
        for (int x = 0; x < line.getWidth(); ++x) {
            bool edge = x < 2 || y < 2 || x >= line.getWidth() - 2 || y >= line.getHeight() - 2;
            if (edge && x > 18 && x < line.getWidth() - 18)
                blend(line, x, y, Color4B(230, 200, 160, 255));
            if (edge && y > 18 && y < line.getHeight() - 18)
                blend(line, x, y, Color4B(230, 200, 160, 255));
        }
    stamp(image, line, 10, 10);
    return image;
}

// The title ribbon across the top of a dialog.
Image ribbon() {
    Image image = glossyButton(150, 72, rgba(theme::PRIMARY), false);
    return image;
}

Image closeButton(bool pressed) {
    const int size = 64;
    Image image(size, size);
    const Color4B red = rgba(theme::DANGER);
    fillCircle(image, 32, 34, 29, Color4B(0, 0, 0, 80));
    fillCircle(image, 32, 31, 28, rgba(theme::TEXT_LIGHT));
    fillCircle(image, 32, 31, 24, pressed ? mix(red, Color4B(0, 0, 0, 255), 0.25f) : red);
    fillCircle(image, 32, 24, 14, Color4B(255, 255, 255, pressed ? 20 : 45));
    strokeLine(image, 23, 22, 41, 40, 6, rgba(theme::TEXT_LIGHT));
    strokeLine(image, 41, 22, 23, 40, 6, rgba(theme::TEXT_LIGHT));
    return image;
}

// The wait overlays' turning icons: a ring of dots and a question mark coin.
Image spinnerRing() {
    Image image(112, 112);
    for (int i = 0; i < 12; ++i) {
        float a = i * 3.14159265f / 6;
        uint8_t alpha = uint8_t(60 + i * 16);
        fillCircle(image, 56 + 44 * std::cos(a), 56 + 44 * std::sin(a), 4.f + i * 0.35f, rgba(theme::GOLD, alpha));
    }
    return image;
}

Image spinnerCoin() {
    Image image(64, 64);
    fillCircle(image, 32, 32, 30, rgba(theme::PANEL_EDGE));
    fillCircle(image, 32, 32, 26, rgba(theme::GOLD));
    fillCircle(image, 28, 26, 14, Color4B(255, 255, 255, 60));
    label(image, "?", 34, rgba(theme::OUTLINE));
    return image;
}

void drawTheme(const Output& out) {
    Image sky = skyBackground();
    writePicture(out.res, "game_bg.jpg", sky);
    writePicture(out.res, "game_bg.png", sky);
    struct Flavour {
        theme::ButtonFlavour flavour;
        theme::Rgb rgb;
    } flavours[] = {{theme::ButtonFlavour::PRIMARY, theme::PRIMARY},
                    {theme::ButtonFlavour::SECONDARY, theme::SECONDARY},
                    {theme::ButtonFlavour::SOCIAL, theme::SOCIAL},
                    {theme::ButtonFlavour::DANGER, theme::DANGER},
                    {theme::ButtonFlavour::GOLD, theme::GOLD}};
    for (const Flavour& f : flavours) {
        const theme::ButtonPictures pictures = theme::picturesOf(f.flavour);
        writePicture(out.res, pictures.normal, glossyButton(108, 84, rgba(f.rgb), false));
        writePicture(out.res, pictures.pressed,
                     glossyButton(108, 84, mix(rgba(f.rgb), Color4B(0, 0, 0, 255), 0.15f), true));
    }
    // The older names the information dialogs use for their confirm button.
    writePicture(out.res, "c_btn_normal_2.png", glossyButton(108, 84, rgba(theme::PRIMARY), false));
    writePicture(out.res, "c_btn_select.png", glossyButton(108, 84, rgba(theme::GOLD), true));
    writePicture(out.res, theme::DIALOG_FRAME, dialogFrame());
    writePicture(out.res, "bg_dialog.png", dialogFrame());
    writePicture(out.res, theme::DIALOG_RIBBON, ribbon());
    writePicture(out.res, theme::CLOSE_BUTTON, closeButton(false));
    writePicture(out.res, theme::CLOSE_BUTTON_PRESSED, closeButton(true));
    writePicture(out.res, "loading_large.png", spinnerRing());
    writePicture(out.res, "loading_small.png", spinnerCoin());
}

}  // namespace

QV_ART_GENERATOR("10-theme", drawTheme);

}  // namespace artgen
