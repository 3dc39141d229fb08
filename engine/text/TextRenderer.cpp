/*
 * Renders UTF-8 text into an RGBA Image through SDL_ttf, or does nothing but report failure when
 * built without SDL. render() resolves the font file, takes an open font from a shared map and
 * draws the fill; with an outline it draws the text a second time from a separately configured
 * font and lays the fill over it. The open fonts live in that map until closeAll(), which must run
 * before TTF_Quit(). The map has no lock, so calls must not overlap.
 */
#include "engine/text/TextRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/base/Log.h"

#ifdef QV_WITH_SDL
#include <SDL.h>
#include <SDL_ttf.h>
#endif

namespace engine {

const char* TextRenderer::DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string TextRenderer::resolveFontFile(const std::string& fontFile) {
    std::error_code ec;
    // The error_code overload returns false for an unreadable path instead of throwing.
    if (!fontFile.empty() && std::filesystem::is_regular_file(fontFile, ec)) return fontFile;
    std::string base = std::filesystem::path(fontFile).filename().string();
    if (!base.empty()) {
        // The directory is dropped here: a missing "fonts/DejaVuSans-Bold.ttf" is looked up as
        // DejaVuSans-Bold.ttf among the system fonts.
        std::string candidate = std::string("/usr/share/fonts/truetype/dejavu/") + base;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return DEFAULT_FONT;
}

#ifdef QV_WITH_SDL

namespace {

// The outline is part of the key because SDL_ttf stores it in the font object; a shared font would
// carry one text's outline into the next.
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

TTF_Font* openFont(const std::string& file, float size, int outline) {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            log("TextRenderer: font library init failed: %s", TTF_GetError());
            return nullptr;
        }
        // Fonts stay open for the program's life; close them when it ends.
        std::atexit([] {
            TextRenderer::closeAll();
            TTF_Quit();
        });
    }
    // Sizes are rounded to whole numbers, at least 1: 19.6 and 20.2 share the font of size 20, and
    // 0.3 opens size 1.
    FontKey key{file, std::max(1, int(std::lround(size))), outline};
    auto it = openFonts().find(key);
    if (it != openFonts().end()) return it->second;
    TTF_Font* font = TTF_OpenFont(file.c_str(), key.size);
    if (!font) {
        log("TextRenderer: cannot open font \"%s\": %s", file.c_str(), TTF_GetError());
        // A failure is not remembered, so each later request tries the file again and logs again.
        return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(font, outline);
    openFonts()[key] = font;
    return font;
}

// The caller still owns the given surface; only the converted copy is freed here.
bool surfaceToImage(SDL_Surface* surface, Image& out) {
    // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, as Image's pixels
    // are used here.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    out.reset(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Copied row by row because a surface's pitch may be larger than width * 4.
        std::memcpy(out.pixelAt(0, y), static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

// The caller must free the returned surface; null means SDL_ttf failed.
SDL_Surface* renderSurface(TTF_Font* font, const std::string& text, const Color4B& color, int wrapWidth,
                           TextHAlignment alignment) {
    SDL_Color c{color.r, color.g, color.b, color.a};
    int align = alignment == TextHAlignment::CENTER ? TTF_WRAPPED_ALIGN_CENTER
              : alignment == TextHAlignment::RIGHT  ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_LEFT;
    // Set on every call, since the font is shared and still has the alignment of the last text
    // drawn with it.
    TTF_SetFontWrappedAlign(font, align);
    // Wrapped rendering also honours '\n'; a width of 0 wraps only there.
    return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), c, static_cast<Uint32>(std::max(0, wrapWidth)));
}

// Draws src over dst at (dx, dy), straight alpha.
void compositeOver(Image& dst, const Image& src, int dx, int dy) {
    for (int y = 0; y < src.getHeight(); ++y) {
        int ty = y + dy;
        if (ty < 0 || ty >= dst.getHeight()) continue;
        for (int x = 0; x < src.getWidth(); ++x) {
            int tx = x + dx;
            if (tx < 0 || tx >= dst.getWidth()) continue;
            const uint8_t* s = src.pixelAt(x, y);
            uint8_t* d = dst.pixelAt(tx, ty);
            float sa = s[3] / 255.f, da = d[3] / 255.f;
            float oa = sa + da * (1.f - sa);
            // Both pixels are fully transparent, and the division by oa below would be by zero.
            if (oa <= 0.f) continue;
            // Colours are weighted by alpha and divided by the result's alpha, as straight alpha
            // needs. White at alpha 128 over opaque black gives 128 with alpha 255.
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::lround((s[c] * sa + d[c] * da * (1.f - sa)) / oa));
            d[3] = uint8_t(std::lround(oa * 255.f));
        }
    }
}

}  // namespace

bool TextRenderer::render(const std::string& text, const TextStyle& style, Image& out) {
    out.reset(0, 0);
    std::string file = resolveFontFile(style.fontFile);
    // The font is opened before the empty-text test, so an unusable font is reported even for an
    // empty text.
    TTF_Font* font = openFont(file, style.fontSize, 0);
    if (!font) return false;
    if (text.empty()) return true;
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
    // An outlined line is wider by the outline on both sides, so the wrap limit grows as well: 200
    // with an outline of 2 becomes 204. A limit of 0 must stay 0, or text that should not wrap
    // would start to.
    TTF_Font* outlineFont = openFont(file, style.fontSize, style.outlineSize);
    SDL_Surface* outline = outlineFont ? renderSurface(outlineFont, text, style.outlineColor,
                                                       style.wrapWidth > 0 ? style.wrapWidth + 2 * style.outlineSize : 0, style.alignment)
                                       : nullptr;
    if (!outline || !surfaceToImage(outline, out)) {
        if (outline) SDL_FreeSurface(outline);
        // Without a usable outline the plain text is still shown, and the call counts as a
        // success.
        out = std::move(fillImage);
        return true;
    }
    SDL_FreeSurface(outline);
    // The outlined glyphs are larger by the outline on every side.
    compositeOver(out, fillImage, style.outlineSize, style.outlineSize);
    return true;
}

int TextRenderer::lineHeight(const std::string& fontFile, float fontSize) {
    TTF_Font* font = openFont(resolveFontFile(fontFile), fontSize, 0);
    // The line skip is the font's recommended distance between baselines, not the height of a
    // given text.
    return font ? TTF_FontLineSkip(font) : 0;
}

void TextRenderer::closeAll() {
    for (auto& [key, font] : openFonts()) TTF_CloseFont(font);
    // The pointers are dead after closing; with the map cleared, the next openFont() opens the
    // file again.
    openFonts().clear();
}

#else

// A label in such a build gets no texture, and an empty one no line height.
bool TextRenderer::render(const std::string&, const TextStyle&, Image& out) {
    out.reset(0, 0);
    log("TextRenderer: text rendering needs the SDL build");
    return false;
}

int TextRenderer::lineHeight(const std::string&, float) { return 0; }
void TextRenderer::closeAll() {}

#endif

}  // namespace engine
