// A bitmap font read from a text ".fnt" file: glyph rectangles on one or more page pictures,
// offsets, advances and kerning. Lays a text out into a picture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/Image.h"
#include "engine/text/TextRenderer.h"

namespace engine {

class BMFont {
public:
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;
        int xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
    };

    // Fonts are read once per path and kept. Null, with a log line, when the file or a page is bad.
    static std::shared_ptr<BMFont> load(const std::string& fntPath);
    static void clearCache();

    // Parses the text of a .fnt file; pages are found next to `directory`.
    bool parse(const std::string& text, const std::string& directory);

    int getLineHeight() const { return lineHeight_; }
    const Glyph* glyph(char32_t code) const;
    int kerning(char32_t first, char32_t second) const;

    // Lines break at '\n' and, when maxLineWidth > 0, before a word that would pass it.
    // Unknown characters are skipped.
    bool render(const std::string& utf8, TextHAlignment alignment, int maxLineWidth, Image& out) const;

private:
    int lineHeight_ = 0;
    int base_ = 0;
    std::map<char32_t, Glyph> glyphs_;
    std::map<std::pair<char32_t, char32_t>, int> kernings_;
    std::vector<Image> pages_;
};

// Decodes UTF-8; bad bytes become U+FFFD.
std::u32string decodeUtf8(const std::string& text);

}  // namespace engine
