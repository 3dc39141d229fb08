/*
 * Applies the palette, fonts and sizes of the theme to buttons and texts made in code. Both style
 * functions accept null and do nothing then.
 */
#include "base/widget/Theme.h"

#include "engine/base/Types.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace theme {

engine::Color3B colour(Rgb rgb) {
    return engine::Color3B(rgb.r, rgb.g, rgb.b);
}

namespace {

engine::Color4B opaque(Rgb rgb) {
    // Text and outline colours need an alpha value, which the palette does not hold; 255 is fully
    // opaque.
    return engine::Color4B(rgb.r, rgb.g, rgb.b, 255);
}

}  // namespace

void styleButton(engine::ui::Button* button, ButtonFlavour flavour, const std::string& title) {
    if (button == nullptr)
        return;
    const ButtonPictures pictures = picturesOf(flavour);
    // Nine-slice drawing keeps the corners of the flavour's pictures unstretched at whatever size
    // the button gets.
    button->setScale9Enabled(true);
    button->loadTextures(pictures.normal, pictures.pressed, "");
    button->setTitleFontName(FONT_BOLD);
    button->setTitleFontSize(TYPE_BUTTON);
    button->setTitleColor(colour(flavour == ButtonFlavour::GOLD ? TEXT_DARK : TEXT_LIGHT));
    button->setTitleText(title);
}

void styleText(engine::ui::Text* text, TextRole role) {
    if (text == nullptr)
        return;
    // There is no default branch: a new role needs its own case here, or its texts keep the look
    // they had.
    switch (role) {
        case TextRole::TITLE:
            text->setFontName(FONT_BOLD);
            text->setFontSize(TYPE_TITLE);
            text->setTextColor(opaque(TEXT_LIGHT));
            // Only titles get an outline, and no other role removes one, so a text should keep the
            // role it was first given.
            text->enableOutline(opaque(OUTLINE), OUTLINE_SIZE);
            break;
        case TextRole::BODY_ON_PANEL:
            text->setFontName(FONT_REGULAR);
            text->setFontSize(TYPE_BODY);
            text->setTextColor(opaque(TEXT_DARK));
            break;
        case TextRole::LABEL_ON_BACKGROUND:
            text->setFontName(FONT_BOLD);
            text->setFontSize(TYPE_LABEL);
            text->setTextColor(opaque(TEXT_LIGHT));
            break;
        case TextRole::SMALL_ON_BACKGROUND:
            text->setFontName(FONT_REGULAR);
            text->setFontSize(TYPE_SMALL);
            text->setTextColor(opaque(TEXT_SOFT));
            break;
    }
}

}  // namespace theme
