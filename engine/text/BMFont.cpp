/*
 * Reads text bitmap fonts and draws UTF-8 strings with them by copying glyph pixels. load() serves
 * a font from a shared cache or parses it, under one mutex; parse() fills the glyph, kerning and
 * page tables and drops glyphs that do not fit their page. render() relies on that check and reads
 * the pages without testing again. It works in two passes, placing glyphs on lines and then
 * copying them, because the picture's size and the alignment shifts are known only once the layout
 * is done.
 */
#include "engine/text/BMFont.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {

// A byte that cannot start or complete a sequence yields one U+FFFD and decoding resumes at the
// very next byte, so a damaged character does not swallow the valid text behind it.
std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the number of continuation bytes: 110 means one,
        // 1110 two, 11110 three. A stray continuation byte such as 0x80 gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte. For C3 A9, extra is 1: 0xC3 & 0x1F
        // is 3, and (3 << 6) | 0x29 gives U+00E9.
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

namespace {

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::shared_ptr<BMFont>>& cache() {
    static std::map<std::string, std::shared_ptr<BMFont>> fonts;
    return fonts;
}

// key=value pairs of one line; values may be quoted.
std::map<std::string, std::string> fields(const std::string& line) {
    // Starting at the first space skips the word that names the line's kind; a line without a
    // space gives an empty map.
    std::map<std::string, std::string> out;
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = line.substr(i, eq - i);
        size_t v = eq + 1;
        std::string value;
        if (v < line.size() && line[v] == '"') {
            size_t close = line.find('"', v + 1);
            if (close == std::string::npos) close = line.size();
            value = line.substr(v + 1, close - v - 1);
            // With an unclosed quote close is line.size(), so i lands past the end and the loop
            // stops.
            i = close + 1;
        } else {
            size_t end = line.find(' ', v);
            value = line.substr(v, end == std::string::npos ? std::string::npos : end - v);
            i = end;
        }
        out[key] = value;
    }
    return out;
}

int toInt(const std::map<std::string, std::string>& f, const char* key) {
    auto it = f.find(key);
    return it == f.end() ? 0 : std::atoi(it->second.c_str());
}

}  // namespace

std::shared_ptr<BMFont> BMFont::load(const std::string& fntPath) {
    // Held during the whole read, so two threads asking for the same path cannot both parse it.
    std::lock_guard<std::mutex> lock(cacheMutex());
    auto it = cache().find(fntPath);
    if (it != cache().end()) return it->second;
    std::ifstream in(fntPath);
    if (!in) {
        log("BMFont: cannot open \"%s\"", fntPath.c_str());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto font = std::make_shared<BMFont>();
    // A failed font is not cached, so the next call for this path reads the file again.
    if (!font->parse(text.str(), std::filesystem::path(fntPath).parent_path().string())) {
        log("BMFont: \"%s\" is not a usable bitmap font", fntPath.c_str());
        return nullptr;
    }
    cache()[fntPath] = font;
    return font;
}

void BMFont::clearCache() {
    std::lock_guard<std::mutex> lock(cacheMutex());
    // Drops just the cache's references. A label that holds the font keeps it alive, while the
    // next load() reads the file afresh.
    cache().clear();
}

bool BMFont::parse(const std::string& text, const std::string& directory) {
    std::istringstream lines(text);
    std::string line;
    std::map<int, std::string> pageFiles;
    while (std::getline(lines, line)) {
        // getline() splits at '\n' alone, so a CRLF file would otherwise leave '\r' at the end of
        // an unquoted last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string kind = line.substr(0, line.find(' '));
        auto f = fields(line);
        if (kind == "common") {
            lineHeight_ = toInt(f, "lineHeight");
            base_ = toInt(f, "base");
        } else if (kind == "page") {
            pageFiles[toInt(f, "id")] = f["file"];
        } else if (kind == "char") {
            Glyph g;
            g.x = toInt(f, "x");
            g.y = toInt(f, "y");
            g.width = toInt(f, "width");
            g.height = toInt(f, "height");
            g.xOffset = toInt(f, "xoffset");
            g.yOffset = toInt(f, "yoffset");
            g.xAdvance = toInt(f, "xadvance");
            g.page = toInt(f, "page");
            // A negative size has to go here, because it would pass the right and bottom edge
            // tests further down.
            if (g.width < 0 || g.height < 0) continue;
            glyphs_[char32_t(toInt(f, "id"))] = g;
        } else if (kind == "kerning") {
            kernings_[{char32_t(toInt(f, "first")), char32_t(toInt(f, "second"))}] = toInt(f, "amount");
        }
    }
    if (lineHeight_ <= 0 || glyphs_.empty() || pageFiles.empty()) return false;
    // Ids may have gaps: with pages 0 and 2 the count is 3 and pages_[1] stays an empty Image,
    // whose glyphs are removed below.
    int pageCount = pageFiles.rbegin()->first + 1;
    if (pageCount > 64) return false;
    pages_.assign(pageCount, Image());
    for (const auto& [id, file] : pageFiles) {
        if (id < 0 || file.empty() || file.find("..") != std::string::npos) return false;
        std::string path = (std::filesystem::path(directory) / file).string();
        if (!pages_[id].initWithImageFile(path)) return false;
    }
    // Glyphs must lie on their page.
    for (auto it = glyphs_.begin(); it != glyphs_.end();) {
        const Glyph& g = it->second;
        // render() copies the full rectangle from the page, so one that crosses the edge would
        // read outside the picture.
        bool valid = g.page >= 0 && g.page < pageCount && !pages_[g.page].isEmpty() && g.x >= 0 && g.y >= 0 &&
                     g.x + g.width <= pages_[g.page].getWidth() && g.y + g.height <= pages_[g.page].getHeight();
        it = valid ? std::next(it) : glyphs_.erase(it);
    }
    return !glyphs_.empty();
}

const BMFont::Glyph* BMFont::glyph(char32_t code) const {
    auto it = glyphs_.find(code);
    return it == glyphs_.end() ? nullptr : &it->second;
}

int BMFont::kerning(char32_t first, char32_t second) const {
    auto it = kernings_.find({first, second});
    return it == kernings_.end() ? 0 : it->second;
}

// An empty text, or one whose characters are all unknown, is a success with an empty picture.
bool BMFont::render(const std::string& utf8, TextHAlignment alignment, int maxLineWidth, Image& out) const {
    struct Placed {
        const Glyph* glyph;
        int x;
    };
    std::vector<std::vector<Placed>> lines(1);
    std::vector<int> widths(1, 0);
    int penX = 0;
    char32_t previous = 0;
    std::u32string codes = decodeUtf8(utf8);
    size_t wordStartIndex = 0;  // index in the current line where the current word starts
    int wordStartX = 0;
    for (char32_t code : codes) {
        if (code == U'\n') {
            lines.emplace_back();
            widths.push_back(0);
            penX = 0;
            previous = 0;
            wordStartIndex = 0;
            wordStartX = 0;
            continue;
        }
        const Glyph* g = glyph(code);
        // penX and previous stay as they were, so the neighbours of a skipped character are kerned
        // to each other.
        if (!g) continue;
        if (code == U' ') {
            // The space itself is about to be stored at index size(), so the next word starts one
            // past it.
            wordStartIndex = lines.back().size() + 1;
            wordStartX = penX + g->xAdvance;
        }
        int x = penX + kerning(previous, code);
        // wordStartIndex is 0 until the line has had a space, so a single word wider than the
        // limit is left whole. Say the limit is 50 and each glyph, space included, is 10 wide: in
        // "aaa bbb" the second b would end at 60, so the first b moves from x 40 to 0 and the
        // second from 50 to 10.
        if (maxLineWidth > 0 && code != U' ' && x + g->xOffset + g->width > maxLineWidth && wordStartIndex > 0 &&
            wordStartIndex <= lines.back().size()) {
            // Move the word in progress to a new line.
            std::vector<Placed> word(lines.back().begin() + wordStartIndex, lines.back().end());
            lines.back().resize(wordStartIndex);
            lines.emplace_back();
            widths.push_back(0);
            for (Placed p : word) lines.back().push_back({p.glyph, p.x - wordStartX});
            x -= wordStartX;
            wordStartIndex = 0;
            wordStartX = 0;
        }
        lines.back().push_back({g, x});
        penX = x + g->xAdvance;
        previous = code;
    }
    int width = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        int w = 0;
        for (const Placed& p : lines[i]) {
            // A glyph may reach past its advance, so both ends count; otherwise its right edge
            // would be cut off.
            if (p.glyph->width > 0) w = std::max(w, p.x + p.glyph->xOffset + p.glyph->width);
            w = std::max(w, p.x + p.glyph->xAdvance);
        }
        widths[i] = w;
        width = std::max(width, w);
    }
    out.reset(width, width > 0 ? lineHeight_ * int(lines.size()) : 0);
    if (width == 0) return true;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines shift within the widest one: for widths 100 and 60, the shorter moves by 20 when
        // centred and 40 when right-aligned.
        int shift = alignment == TextHAlignment::CENTER ? (width - widths[i]) / 2
                  : alignment == TextHAlignment::RIGHT  ? width - widths[i]
                                                        : 0;
        int top = int(i) * lineHeight_;
        for (const Placed& p : lines[i]) {
            const Glyph& g = *p.glyph;
            const Image& page = pages_[g.page];
            for (int y = 0; y < g.height; ++y) {
                int ty = top + g.yOffset + y;
                // Offsets may push a glyph above the first line or left of x 0; those pixels are
                // dropped.
                if (ty < 0 || ty >= out.getHeight()) continue;
                for (int x = 0; x < g.width; ++x) {
                    int tx = shift + p.x + g.xOffset + x;
                    if (tx < 0 || tx >= out.getWidth()) continue;
                    const uint8_t* src = page.pixelAt(g.x + x, g.y + y);
                    uint8_t* dst = out.pixelAt(tx, ty);
                    // Where neighbouring glyphs overlap, the more opaque pixel wins, so a
                    // transparent margin cannot erase a letter already drawn.
                    if (src[3] >= dst[3]) std::copy(src, src + 4, dst);
                }
            }
        }
    }
    return true;
}

}  // namespace engine
