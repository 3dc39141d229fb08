// The game's one look: the palette, the type scale, the fonts, the button flavours and the
// dialog frame. Layout files use these values and pictures; code that builds widgets itself
// dresses them with the functions below; the art generator draws the pictures from the same
// palette. A test holds every layout file to this palette and type scale.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
struct Color3B;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace theme {

struct Rgb {
    uint8_t r, g, b;
};

// Palette.
inline constexpr Rgb SKY_TOP{64, 40, 140};       // background gradient, top
inline constexpr Rgb SKY_BOTTOM{24, 16, 64};     // background gradient, bottom
inline constexpr Rgb PRIMARY{255, 136, 32};      // the main action (play, confirm)
inline constexpr Rgb SECONDARY{32, 174, 166};    // the other actions
inline constexpr Rgb SOCIAL{66, 103, 178};       // the social-network button
inline constexpr Rgb DANGER{226, 64, 78};        // leaving, closing, warnings
inline constexpr Rgb GOLD{255, 204, 51};         // coins, rewards, highlights
inline constexpr Rgb PANEL{255, 246, 228};       // dialog body
inline constexpr Rgb PANEL_EDGE{150, 86, 40};    // dialog border and ribbon shade
inline constexpr Rgb BAR{40, 26, 96};            // top bar and cards on the background
inline constexpr Rgb TEXT_DARK{74, 44, 24};      // text on the dialog body
inline constexpr Rgb TEXT_LIGHT{255, 255, 255};  // text on the background and on buttons
inline constexpr Rgb TEXT_SOFT{206, 196, 255};   // secondary text on the background
inline constexpr Rgb OUTLINE{60, 30, 10};        // outline of titles and button captions
inline constexpr Rgb SHADE{0, 0, 0};             // the dimmed screen behind a dialog

// Every colour a layout may use.
inline constexpr Rgb PALETTE[] = {SKY_TOP,    SKY_BOTTOM, PRIMARY,   SECONDARY,  SOCIAL,    DANGER,  GOLD, PANEL,
                                  PANEL_EDGE, BAR,        TEXT_DARK, TEXT_LIGHT, TEXT_SOFT, OUTLINE, SHADE};

// Type scale, in design points (the 480 × 800 design shows at 0.75 in the 338 × 600 window, so
// the smallest size stays readable there).
inline constexpr float TYPE_DISPLAY = 40;  // the game's name, big numbers
inline constexpr float TYPE_TITLE = 32;    // dialog titles, screen captions
inline constexpr float TYPE_BUTTON = 26;   // button captions
inline constexpr float TYPE_BODY = 23;     // messages
inline constexpr float TYPE_LABEL = 20;    // names, values in bars
inline constexpr float TYPE_SMALL = 17;    // hints, small amounts
inline constexpr float TYPE_SCALE[] = {TYPE_DISPLAY, TYPE_TITLE, TYPE_BUTTON, TYPE_BODY, TYPE_LABEL, TYPE_SMALL};

inline constexpr char FONT_BOLD[] = "DejaVuSans-Bold.ttf";
inline constexpr char FONT_REGULAR[] = "DejaVuSans.ttf";
inline constexpr int OUTLINE_SIZE = 2;

// Button flavours: the picture files of each (normal, pressed), drawn nine-slice (the corners
// are the pictures' outer thirds, so any size keeps round ends).
enum class ButtonFlavour { PRIMARY, SECONDARY, SOCIAL, DANGER, GOLD };
struct ButtonPictures {
    const char* normal;
    const char* pressed;
};
constexpr ButtonPictures picturesOf(ButtonFlavour flavour) {
    switch (flavour) {
        case ButtonFlavour::SECONDARY:
            return {"btn_secondary.png", "btn_secondary_pressed.png"};
        case ButtonFlavour::SOCIAL:
            return {"btn_social.png", "btn_social_pressed.png"};
        case ButtonFlavour::DANGER:
            return {"btn_danger.png", "btn_danger_pressed.png"};
        case ButtonFlavour::GOLD:
            return {"btn_gold.png", "btn_gold_pressed.png"};
        case ButtonFlavour::PRIMARY:
            break;
    }
    return {"btn_primary.png", "btn_primary_pressed.png"};
}

// The dialog frame: body, title ribbon, close button; the frame and ribbon are nine-slice.
inline constexpr char DIALOG_FRAME[] = "dialog_frame.png";
inline constexpr char DIALOG_RIBBON[] = "dialog_ribbon.png";
inline constexpr char CLOSE_BUTTON[] = "btn_cancel.png";
inline constexpr char CLOSE_BUTTON_PRESSED[] = "btn_cancel_select.png";
inline constexpr uint8_t SHADE_OPACITY = 170;

engine::Color3B colour(Rgb rgb);

// Dresses a button made in code: the flavour's pictures, its caption in the button type.
void styleButton(engine::ui::Button* button, ButtonFlavour flavour, const std::string& title);
// Text roles for texts made in code.
enum class TextRole { TITLE, BODY_ON_PANEL, LABEL_ON_BACKGROUND, SMALL_ON_BACKGROUND };
void styleText(engine::ui::Text* text, TextRole role);

}  // namespace theme
