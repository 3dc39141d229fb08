/*
 * Turns text into an RGBA picture by resolving a font file, opening it through a shared cache and
 * drawing a fill, then laying that fill over a larger outlined rendering when an outline is asked
 * for. Text whose characters are all in the main font goes to the library's own wrapped rendering.
 * Text that needs the second font is split into lines and runs here, and the pieces are composited
 * one by one. The cache owns the font handles, so they stay usable until closeAll empties it.
 * Without QV_WITH_SDL, rendering reports failure and the line height is 0.
 */
#include "engine/text/TextRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "engine/base/Log.h"

#ifdef QV_WITH_SDL
#include <SDL.h>
#include <SDL_ttf.h>
#endif

namespace engine {

const char* TextRenderer::DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* TextRenderer::FALLBACK_FONT = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

// The error_code overload makes a file system error count as "not a file" instead of throwing. A
// missing "fonts/DejaVuSans-Bold.ttf" is looked for again as DejaVuSans-Bold.ttf in the system's
// DejaVu directory.
std::string TextRenderer::resolveFontFile(const std::string& fontFile) {
    std::error_code ec;
    if (!fontFile.empty() && std::filesystem::is_regular_file(fontFile, ec)) return fontFile;
    std::string base = std::filesystem::path(fontFile).filename().string();
    if (!base.empty()) {
        std::string candidate = std::string("/usr/share/fonts/truetype/dejavu/") + base;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    // The default path is returned without a check; if that file is absent too, openFont logs it
    // and returns null.
    return DEFAULT_FONT;
}

#ifdef QV_WITH_SDL

namespace {

// The outline belongs in the key because it is a setting of the open font itself. The fill and the
// outline of one text therefore need two separate handles.
struct FontKey {
    std::string file;
    int size;
    int outline;
    bool operator<(const FontKey& o) const { return std::tie(file, size, outline) < std::tie(o.file, o.size, o.outline); }
};

// Never destroyed, so that the exit handler that closes the fonts can still reach it.
std::map<FontKey, TTF_Font*>& openFonts() {
    static auto* fonts = new std::map<FontKey, TTF_Font*>();
    return *fonts;
}

// The returned handle belongs to the cache, so callers must not close it. A failed open returns
// null and is not remembered, so the next call tries again and logs again.
TTF_Font* openFont(const std::string& file, float size, int outline) {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            log("TextRenderer: font library init failed: %s", TTF_GetError());
            return nullptr;
        }
        // Fonts stay open for the program's life; close them when it ends.
        std::atexit([] {
            // Fonts have to be closed while the library is still initialised, so this comes before
            // TTF_Quit.
            TextRenderer::closeAll();
            TTF_Quit();
        });
    }
    // Sizes are rounded to whole numbers and kept at 1 or more: 20.4 gives 20, 20.5 gives 21 and
    // 0.3 gives 1. Styles of size 19.8 and 20.2 share one handle.
    FontKey key{file, std::max(1, int(std::lround(size))), outline};
    auto it = openFonts().find(key);
    if (it != openFonts().end()) return it->second;
    TTF_Font* font = TTF_OpenFont(file.c_str(), key.size);
    if (!font) {
        log("TextRenderer: cannot open font \"%s\": %s", file.c_str(), TTF_GetError());
        return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(font, outline);
    openFonts()[key] = font;
    return font;
}

// Copies the surface into `out` and leaves the surface itself for the caller to free. When the
// conversion fails, `out` is untouched, which lets render keep a fill it already has.
bool surfaceToImage(SDL_Surface* surface, Image& out) {
    // RGBA32 means the bytes lie in the order r, g, b, a on either endianness. The row copy below
    // and the alpha at index 3 in compositeOver depend on that.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    out.reset(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Copied row by row because a surface's pitch may be larger than width * 4, with padding
        // at the end of each row.
        std::memcpy(out.pixelAt(0, y), static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

// The caller owns the returned surface; it is null when the library fails to render.
SDL_Surface* renderSurface(TTF_Font* font, const std::string& text, const Color4B& color, int wrapWidth,
                           TextHAlignment alignment) {
    SDL_Color c{color.r, color.g, color.b, color.a};
    int align = alignment == TextHAlignment::CENTER ? TTF_WRAPPED_ALIGN_CENTER
              : alignment == TextHAlignment::RIGHT  ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_LEFT;
    // The alignment is stored in the font, and the font is shared through the cache, so it is set
    // before each rendering; otherwise the last text's alignment would carry over.
    TTF_SetFontWrappedAlign(font, align);
    // Wrapped rendering also honours '\n'; a width of 0 wraps only there.
    return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), c, static_cast<Uint32>(std::max(0, wrapWidth)));
}

// Draws src over dst at (dx, dy), straight alpha.
void compositeOver(Image& dst, const Image& src, int dx, int dy) {
    for (int y = 0; y < src.getHeight(); ++y) {
        int ty = y + dy;
        // Parts of `src` that fall outside `dst` are clipped, so negative or too large offsets are
        // allowed.
        if (ty < 0 || ty >= dst.getHeight()) continue;
        for (int x = 0; x < src.getWidth(); ++x) {
            int tx = x + dx;
            if (tx < 0 || tx >= dst.getWidth()) continue;
            const uint8_t* s = src.pixelAt(x, y);
            uint8_t* d = dst.pixelAt(tx, ty);
            // Example for one channel: source 100 at alpha 51 (0.2) over an opaque 200 gives oa =
            // 1 and 100 * 0.2 + 200 * 0.8 = 180.
            float sa = s[3] / 255.f, da = d[3] / 255.f;
            float oa = sa + da * (1.f - sa);
            // Both pixels are fully transparent here; going on would divide by zero.
            if (oa <= 0.f) continue;
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::lround((s[c] * sa + d[c] * da * (1.f - sa)) / oa));
            d[3] = uint8_t(std::lround(oa * 255.f));
        }
    }
}

// The next code point of UTF-8 text at `at` (advanced past it); a broken byte reads as U+FFFD.
uint32_t nextCodePoint(const std::string& text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The high bits of the first byte give the sequence length: 0xE2 is 1110 0010, so 3 bytes. A
    // continuation byte such as 0x82 matches no case and gives 0.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        // Only one byte is consumed, so the caller's loop still moves forward and can pick up
        // again at the next byte.
        ++at;
        return 0xFFFD;
    }
    uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // Each further byte adds 6 bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC, the
    // euro sign.
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return code;
}

// A stretch of text drawn with one font.
struct Run {
    std::string text;
    bool fallback;
};

// The text split where the drawing font changes: characters the main font lacks and the
// fallback font has go to the fallback. Empty when every character is in the main font.
std::vector<Run> fallbackRuns(TTF_Font* main, TTF_Font* fallback, const std::string& text) {
    std::vector<Run> runs;
    bool any = false;
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const uint32_t code = nextCodePoint(text, at);
        // Joiners and variation selectors stay with what they join.
        const bool joiner = code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F);
        // ASCII stays with the main font. A character that neither font has also stays there, so
        // the fallback is used only where it really helps.
        bool useFallback = !joiner && code != '\n' && code > 0x7F && !TTF_GlyphIsProvided32(main, code) &&
                           TTF_GlyphIsProvided32(fallback, code);
        // Taking the font of the run before keeps an emoji sequence in one run; cut in two, its
        // parts would be rendered separately. A joiner at the very start goes to the main font.
        if (joiner && !runs.empty()) useFallback = runs.back().fallback;
        any = any || useFallback;
        if (runs.empty() || runs.back().fallback != useFallback) runs.push_back({std::string(), useFallback});
        // The original bytes are appended, not the decoded code point, so the runs joined together
        // give the input text exactly.
        runs.back().text.append(text, start, at - start);
    }
    // A single main-font run is turned into an empty result, which render takes as the sign to use
    // the library's own wrapping.
    if (!any) runs.clear();
    return runs;
}

// One line of runs, each in its font, side by side; `outline` > 0 draws the outlined shapes.
bool renderRunLine(const std::vector<Run>& runs, const std::string& mainFile, const TextStyle& style, int outline,
                   const Color4B& color, Image& out) {
    std::vector<Image> pieces;
    int width = 0, height = 0;
    for (const Run& run : runs) {
        if (run.text.empty()) continue;
        TTF_Font* font = openFont(run.fallback ? TextRenderer::FALLBACK_FONT : mainFile, style.fontSize, outline);
        // Only a font that cannot be opened fails the whole line; a run that cannot be rendered is
        // left out and the rest is still drawn.
        if (!font) return false;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
        if (!surface) continue;
        Image piece;
        const bool ok = surfaceToImage(surface, piece);
        SDL_FreeSurface(surface);
        if (!ok) continue;
        // An outlined piece is wider by the outline on both sides; neighbours overlap there.
        width += piece.getWidth() - 2 * outline;
        height = std::max(height, piece.getHeight());
        pieces.push_back(std::move(piece));
    }
    TTF_Font* main = openFont(mainFile, style.fontSize, outline);
    // The main font's height is the least a line gets, so an empty line still has a picture of
    // normal height.
    if (main) height = std::max(height, TTF_FontHeight(main));
    // With outline 2, pieces 34 and 24 wide count as 30 and 20, and the outer outline adds 4
    // again: 54 in all.
    out.reset(std::max(1, width + 2 * outline), std::max(1, height));
    int x = 0;
    for (const Image& piece : pieces) {
        // Pieces sit on a shared baseline: the taller font's extra height goes above.
        compositeOver(out, piece, x, height - piece.getHeight());
        // Steps by the same reduced width as the sum above. In that example the second piece
        // starts at 30 and ends at 54, exactly the picture's edge.
        x += piece.getWidth() - 2 * outline;
    }
    return true;
}

// Text that needs the fallback font: each line ('\n', and greedy breaks at spaces beyond the
// wrapping width) as runs, the lines stacked and aligned.
bool renderWithFallback(const std::string& text, const std::string& mainFile, TTF_Font* main, TTF_Font* fallback,
                        const TextStyle& style, int outline, const Color4B& color, Image& out) {
    std::vector<std::string> lines;
    std::string line;
    // Measures with the fonts render passes in, which have no outline. The fill pass and the
    // outline pass therefore break lines at the same words, which they must do to lie over each
    // other.
    auto widthOf = [&](const std::string& candidate) {
        int total = 0;
        for (const Run& run : fallbackRuns(main, fallback, candidate).empty()
                                  ? std::vector<Run>{{candidate, false}}
                                  : fallbackRuns(main, fallback, candidate)) {
            int w = 0, h = 0;
            TTF_SizeUTF8(run.fallback ? fallback : main, run.text.c_str(), &w, &h);
            total += w;
        }
        return total;
    };
    size_t at = 0;
    // The `<=` lets a text ending in '\n' produce its last, empty line: "a\n" gives "a" and "".
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string paragraph = text.substr(at, end - at);
        line.clear();
        size_t word = 0;
        // Here `<=` makes an empty paragraph run once with an empty piece, and `word = space + 1`
        // then ends the loop.
        while (word <= paragraph.size()) {
            const size_t space = std::min(paragraph.find(' ', word), paragraph.size());
            const std::string piece = paragraph.substr(word, space - word);
            const std::string candidate = line.empty() ? piece : line + " " + piece;
            // The check for an empty line gives a word wider than the limit a line of its own
            // instead of an empty line before it. With a limit of 100, if "aaa bbb" measures 120,
            // "aaa" is stored and "bbb" starts the next line.
            if (style.wrapWidth > 0 && !line.empty() && widthOf(candidate) > style.wrapWidth) {
                lines.push_back(line);
                line = piece;
            } else {
                line = candidate;
            }
            word = space + 1;
        }
        lines.push_back(line);
        at = end + 1;
    }
    std::vector<Image> rendered;
    int width = 0, height = 0;
    const int skip = TTF_FontLineSkip(main);
    for (const std::string& each : lines) {
        std::vector<Run> runs = fallbackRuns(main, fallback, each);
        if (runs.empty()) runs.push_back({each, false});
        Image picture;
        if (!renderRunLine(runs, mainFile, style, outline, color, picture)) return false;
        width = std::max(width, picture.getWidth());
        rendered.push_back(std::move(picture));
    }
    // Lines are one skip apart and the last adds its full height: three lines with skip 24 and a
    // last picture 30 high give 78. The loop above stores at least one line, so size() - 1 cannot
    // wrap round.
    height = skip * static_cast<int>(rendered.size() - 1) + (rendered.empty() ? 0 : rendered.back().getHeight());
    out.reset(std::max(1, width), std::max(1, height));
    for (size_t i = 0; i < rendered.size(); ++i) {
        const int free = width - rendered[i].getWidth();
        const int x = style.alignment == TextHAlignment::CENTER ? free / 2 : style.alignment == TextHAlignment::RIGHT ? free : 0;
        compositeOver(out, rendered[i], x, skip * static_cast<int>(i));
    }
    return true;
}

}  // namespace

bool TextRenderer::render(const std::string& text, const TextStyle& style, Image& out) {
    // Cleared first, so that each return of false leaves the caller with an empty picture and not
    // an old one.
    out.reset(0, 0);
    std::string file = resolveFontFile(style.fontFile);
    TTF_Font* font = openFont(file, style.fontSize, 0);
    if (!font) return false;
    if (text.empty()) return true;
    // Characters the font lacks (emoji in a name) come from the fallback font when it is there.
    std::error_code missing;
    // Testing for the file first keeps openFont from logging a failure at each rendering on
    // systems without this font.
    TTF_Font* fallback = std::filesystem::is_regular_file(FALLBACK_FONT, missing) ? openFont(FALLBACK_FONT, style.fontSize, 0) : nullptr;
    if (fallback != nullptr && !fallbackRuns(font, fallback, text).empty()) {
        Image fillImage;
        if (!renderWithFallback(text, file, font, fallback, style, 0, style.color, fillImage)) return false;
        if (style.outlineSize <= 0) {
            out = std::move(fillImage);
            return true;
        }
        // The outline is optional: if it cannot be drawn, the plain fill is still returned as a
        // success.
        if (!renderWithFallback(text, file, font, fallback, style, style.outlineSize, style.outlineColor, out)) {
            out = std::move(fillImage);
            return true;
        }
        compositeOver(out, fillImage, style.outlineSize, style.outlineSize);
        return true;
    }
    SDL_Surface* fill = renderSurface(font, text, style.color, style.wrapWidth, style.alignment);
    if (!fill) {
        log("TextRenderer: cannot render text: %s", TTF_GetError());
        return false;
    }
    Image fillImage;
    bool ok = surfaceToImage(fill, fillImage);
    SDL_FreeSurface(fill);
    if (!ok) return false;
    if (style.outlineSize <= 0) {
        out = std::move(fillImage);
        return true;
    }
    TTF_Font* outlineFont = openFont(file, style.fontSize, style.outlineSize);
    // Outlined lines are wider by the outline on both sides, so the limit grows with them: 200
    // with outline 3 becomes 206. A limit of 0 has to stay 0, since it means no wrapping.
    SDL_Surface* outline = outlineFont ? renderSurface(outlineFont, text, style.outlineColor,
                                                       style.wrapWidth > 0 ? style.wrapWidth + 2 * style.outlineSize : 0, style.alignment)
                                       : nullptr;
    if (!outline || !surfaceToImage(outline, out)) {
        if (outline) SDL_FreeSurface(outline);
        out = std::move(fillImage);
        return true;
    }
    SDL_FreeSurface(outline);
    // The outlined glyphs are larger by the outline on every side.
    compositeOver(out, fillImage, style.outlineSize, style.outlineSize);
    return true;
}

// Goes through the same cache as render, so the size is rounded alike and the font stays open
// afterwards.
int TextRenderer::lineHeight(const std::string& fontFile, float fontSize) {
    TTF_Font* font = openFont(resolveFontFile(fontFile), fontSize, 0);
    return font ? TTF_FontLineSkip(font) : 0;
}

// Handles obtained from openFont before this call are invalid after it. Clearing the map is what
// makes the next openFont open the file again instead of returning a closed font.
void TextRenderer::closeAll() {
    for (auto& [key, font] : openFonts()) TTF_CloseFont(font);
    openFonts().clear();
}

#else

// Fails in the same way as a font that cannot be opened, with an empty picture and false, so
// callers need no separate case for this build.
bool TextRenderer::render(const std::string&, const TextStyle&, Image& out) {
    out.reset(0, 0);
    log("TextRenderer: text rendering needs the SDL build");
    return false;
}

int TextRenderer::lineHeight(const std::string&, float) { return 0; }
void TextRenderer::closeAll() {}

#endif

}  // namespace engine
