// Turns a text into a picture with a TrueType font (SDL2_ttf): colour, outline, wrapping width
// and horizontal alignment. Fonts are opened once per file and size and kept. Main thread only.
#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/image/Image.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

struct TextStyle {
    std::string fontFile;  // a full path to a .ttf file
    float fontSize = 20.f;
    Color4B color{255, 255, 255, 255};
    Color4B outlineColor{0, 0, 0, 255};
    int outlineSize = 0;   // pixels, 0 for none
    int wrapWidth = 0;     // pixels, 0 for one line per '\n'
    TextHAlignment alignment = TextHAlignment::LEFT;
};

class TextRenderer {
public:
    // The font every text falls back to when its own font file cannot be found.
    static const char* DEFAULT_FONT;
    // Where the text's own font lacks a character (emoji, symbols), it is drawn with this font
    // (Debian's fonts-symbola) when it is installed.
    static const char* FALLBACK_FONT;

    // Renders the text; an empty text gives an empty picture. False (with a log line) when the
    // font cannot be opened.
    static bool render(const std::string& text, const TextStyle& style, Image& out);
    // The height of one line of the font, in pixels (0 when it cannot be opened).
    static int lineHeight(const std::string& fontFile, float fontSize);
    // Finds a font by name: the path itself when it exists, else a DejaVu font of the same file
    // name, else the default font.
    static std::string resolveFontFile(const std::string& fontFile);
    // Closes every opened font (tests and shutdown).
    static void closeAll();
};

}  // namespace engine
