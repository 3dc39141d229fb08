/*
 * Draws small anti-aliased pictures in memory and writes them out as single files or packed
 * sheets. Static Registration objects fill a name-to-function map before main starts. runAll then
 * calls those functions, which draw with the shape helpers and leave sheet frames in a second map
 * that is packed last. The shape helpers work pixel by pixel: they turn the distance from a
 * pixel's centre to the shape into a coverage from 0 to 1 and pass it to blend. Later shapes cover
 * earlier ones, so the order of drawing calls is part of each picture.
 */
#include "ArtKit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "engine/text/TextRenderer.h"

namespace artgen {

namespace {

// The map is built on the first call, so a Registration constructed during static initialisation
// in another source file finds it ready, whichever file is initialised first.
std::map<std::string, Generator>& registry() {
    static std::map<std::string, Generator> generators;
    return generators;
}

std::map<std::string, std::vector<Frame>>& sheets() {
    static std::map<std::string, std::vector<Frame>> all;
    return all;
}

}  // namespace

Registration::Registration(const char* name, Generator generator) {
    // A name registered twice keeps just the later function, so names must be unique. Order is by
    // character: "30-connection" runs before "40-duel", and "charging" after both.
    registry()[name] = generator;
}

// Appends in call order, and that order decides where writeSheet places each frame. Frame names
// become keys in the plist, so they must differ within a sheet.
void addFrames(const std::string& sheet, std::vector<Frame> frames) {
    auto& list = sheets()[sheet];
    for (Frame& frame : frames)
        list.push_back(std::move(frame));
}

void runAll(const Output& out) {
    for (const auto& [name, generator] : registry())
        generator(out);
    for (const auto& [name, frames] : sheets())
        writeSheet(out.res, name, frames);
}

Color4B rgba(theme::Rgb rgb, uint8_t alpha) {
    return Color4B(rgb.r, rgb.g, rgb.b, alpha);
}

Color4B mix(const Color4B& a, const Color4B& b, float t) {
    // y - x is computed as int, so it may be negative: 200 to 100 at t = 0.35 gives 165. Keep t
    // within 0 to 1, or the result can leave the byte range.
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return Color4B(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

void blend(Image& image, int x, int y, const Color4B& c, float coverage) {
    // Pixels outside the image are dropped here, which lets the shapes loop over boxes that
    // overhang the picture.
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return;
    uint8_t* p = image.pixelAt(x, y);
    // Source-over blending with colours not premultiplied by alpha, hence the division by out
    // below. Opaque red at coverage 0.5 on a transparent pixel gives a = 0.5, below = 0, out =
    // 0.5: full red with alpha 128.
    float a = c.a / 255.f * coverage, below = p[3] / 255.f * (1 - a), out = a + below;
    // Nothing visible above or below would mean dividing by zero.
    if (out <= 0)
        return;
    p[0] = uint8_t(std::lround((c.r * a + p[0] * below) / out));
    p[1] = uint8_t(std::lround((c.g * a + p[1] * below) / out));
    p[2] = uint8_t(std::lround((c.b * a + p[2] * below) / out));
    p[3] = uint8_t(std::lround(out * 255));
}

// A rounded rectangle with a darker border, anti-aliased corners.
Image panel(int w, int h, const Color4B& fill, int radius, int border) {
    Image image(w, h);
    Color4B edge(uint8_t(fill.r * 0.6), uint8_t(fill.g * 0.6), uint8_t(fill.b * 0.6), fill.a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // (cx, cy) is the nearest point of the rectangle inset by radius, so d is above the
            // radius just outside the rounded corners. With radius 5, pixel (0,0) has d = 6.36 and
            // coverage 0, while (1,1) has d = 4.95 and coverage 0.55. std::clamp needs low <=
            // high, so radius may be at most half of w and of h.
            float cx = std::clamp(x + 0.5f, float(radius), float(w - radius));
            float cy = std::clamp(y + 0.5f, float(radius), float(h - radius));
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float coverage = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            // With radius 0 the clamped point is the pixel centre itself, so d = 0 and the formula
            // would give 0.5 everywhere.
            if (radius == 0)
                coverage = 1.f;
            bool onBorder = x < border || y < border || x >= w - border || y >= h - border || d > radius - border;
            blend(image, x, y, onBorder ? edge : fill, coverage);
        }
    return image;
}

Image disc(int size, const Color4B& fill) {
    return panel(size, size, fill, size / 2);
}

// Goes through blend for each pixel, so transparent source pixels leave dst as it was, and offsets
// may be negative or run past the edge.
void stamp(Image& dst, const Image& src, int dx, int dy) {
    for (int y = 0; y < src.getHeight(); ++y)
        for (int x = 0; x < src.getWidth(); ++x) {
            const uint8_t* p = src.pixelAt(x, y);
            blend(dst, dx + x, dy + y, Color4B(p[0], p[1], p[2], p[3]));
        }
}

void label(Image& image, const std::string& text, int size, const Color4B& color) {
    engine::TextStyle style;
    style.fontFile = "DejaVuSans-Bold.ttf";
    style.fontSize = float(size);
    style.color = color;
    Image glyphs;
    // Text that can't be rendered leaves the picture unchanged, and the caller isn't told.
    if (!engine::TextRenderer::render(text, style, glyphs) || glyphs.isEmpty())
        return;
    // Glyphs wider than the picture get a negative offset and lose both ends equally: 50 on 40
    // starts at -5.
    stamp(image, glyphs, (image.getWidth() - glyphs.getWidth()) / 2, (image.getHeight() - glyphs.getHeight()) / 2);
}

Image button(int w, int h, const Color4B& fill, const std::string& text) {
    Image image = panel(w, h, fill, std::min(w, h) / 4);
    if (!text.empty())
        label(image, text, std::max(8, h / 3), Color4B(255, 255, 255, 255));
    return image;
}

// Shelf-packs the frames into one sheet and writes NAME.png and NAME.plist (frames with rect,
// offset, rotation and source size).
void writeSheet(const fs::path& dir, const std::string& name, const std::vector<Frame>& frames) {
    const int width = 512;
    int x = 0, y = 0, shelf = 0;
    // Positions run parallel to frames: at[i] belongs to frames[i], both for drawing and for the
    // plist.
    std::vector<std::pair<int, int>> at;
    for (const Frame& f : frames) {
        // Starts a new shelf when the frame and its 2-pixel gap don't fit. Frames 30, 30, 32 and
        // 32 wide leave x at 132, a 300 by 110 frame takes it to 434, and the next 300-wide one
        // moves to x = 0, y = 112. A frame wider than the sheet would be clipped.
        if (x + f.image.getWidth() + 2 > width) {
            x = 0;
            y += shelf + 2;
            shelf = 0;
        }
        at.emplace_back(x, y);
        // The gap keeps neighbouring frames from bleeding into each other when the texture is
        // filtered.
        x += f.image.getWidth() + 2;
        shelf = std::max(shelf, f.image.getHeight());
    }
    // Ends at the smallest power of two that holds the last shelf, so 230 rows give 256. With no
    // frames the height stays 1.
    int height = 1;
    while (height < y + shelf)
        height *= 2;
    Image sheet(width, height);
    for (size_t i = 0; i < frames.size(); ++i)
        stamp(sheet, frames[i].image, at[i].first, at[i].second);
    sheet.saveToFile((dir / (name + ".png")).string());
    // Opening the stream doesn't create dir, so the folder must exist by now.
    std::ofstream plist(dir / (name + ".plist"));
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        int w = frames[i].image.getWidth(), h = frames[i].image.getHeight();
        // Names are written without XML escaping, so they must not contain & or <. Frames are
        // stored untrimmed and unturned, which is why the offset is zero and sourceSize repeats w
        // and h.
        plist << "<key>" << frames[i].name << "</key>\n<dict>\n"
              << "<key>frame</key><string>{{" << at[i].first << "," << at[i].second << "},{" << w << "," << h
              << "}}</string>\n"
              << "<key>offset</key><string>{0,0}</string>\n<key>rotated</key><false/>\n"
              << "<key>sourceSize</key><string>{" << w << "," << h << "}</string>\n</dict>\n";
    }
    plist << "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n"
          << "<key>textureFileName</key><string>" << name << ".png</string>\n"
          << "<key>size</key><string>{" << width << "," << height << "}</string>\n</dict>\n</dict>\n</plist>\n";
}

void writePicture(const fs::path& dir, const std::string& name, const Image& image) {
    // name may hold a subfolder; missing folders are created and existing ones are left alone.
    fs::create_directories((dir / name).parent_path());
    image.saveToFile((dir / name).string());
}

Image background(int w, int h, const Color4B& top, const Color4B& bottom) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        // Dividing by h - 1 makes the first row exactly top and the last exactly bottom; h must be
        // at least 2.
        float t = float(y) / float(h - 1);
        for (int x = 0; x < w; ++x) {
            // Written straight into the pixel, so the alpha of top and bottom is ignored and the
            // result is opaque.
            uint8_t* p = image.pixelAt(x, y);
            p[0] = uint8_t(top.r + (bottom.r - top.r) * t);
            p[1] = uint8_t(top.g + (bottom.g - top.g) * t);
            p[2] = uint8_t(top.b + (bottom.b - top.b) * t);
            p[3] = 255;
        }
    }
    return image;
}

Image glossyButton(int w, int h, const Color4B& fill, bool pressed) {
    Image image(w, h);
    // Pressing lowers the top by 2 and thins the lip from 6 to 2. With h = 84 the face spans rows
    // 0 to 74 released and 2 to 78 pressed, while the body ends at 80 in both.
    const int shadow = 6, lip = pressed ? 2 : 6, radius = std::min(w, h) / 3;
    const Color4B dark = mix(fill, Color4B(0, 0, 0, 255), 0.35f);
    const Color4B light = mix(fill, Color4B(255, 255, 255, 255), 0.35f);
    const int top = pressed ? lip : 0;
    // The same corner test as in panel, but for a rectangle given by its edges. Here too r may be
    // at most half of either side.
    auto roundedCoverage = [&](int x, int y, int x0, int y0, int x1, int y1, int r) {
        float cx = std::clamp(x + 0.5f, float(x0 + r), float(x1 - r));
        float cy = std::clamp(y + 0.5f, float(y0 + r), float(y1 - r));
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        return std::clamp(r - d + 0.5f, 0.f, 1.f);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Soft shadow below everything.
            float s = roundedCoverage(x, y, 2, shadow, w - 2, h, radius);
            if (s > 0)
                blend(image, x, y, Color4B(0, 0, 0, 70), s);
            // The lip: the button's darker underside.
            float l = roundedCoverage(x, y, 0, top, w, h - shadow + 2, radius);
            if (l > 0)
                blend(image, x, y, dark, l);
            // The face, with a vertical shade and a glossy upper half.
            float f = roundedCoverage(x, y, 0, top, w, h - shadow - lip + 2, radius);
            if (f > 0) {
                // t is 0 in the face's top row and about 1 at its foot; the max keeps the divisor
                // above zero on very low buttons.
                float t = float(y - top) / float(std::max(1, h - shadow - lip - top));
                // The factor 1.6 reaches the plain fill at t = 0.625, so the lower part of the
                // face is flat.
                Color4B face = mix(light, fill, std::clamp(t * 1.6f, 0.f, 1.f));
                // The white falls from 18% at the top to nothing at t = 0.45, so the gloss ends
                // without a visible step.
                if (t < 0.45f)
                    face = mix(face, Color4B(255, 255, 255, 255), 0.18f * (1 - t / 0.45f));
                // A thin darker rim.
                float inner = roundedCoverage(x, y, 3, top + 3, w - 3, h - shadow - lip - 1, std::max(1, radius - 3));
                // inner is the coverage of the face shrunk by 3 pixels: 0 gives the dark rim, 1
                // the face, and values between smooth the line where they meet.
                blend(image, x, y, mix(dark, face, inner), f);
            }
        }
    return image;
}

void fillCircle(Image& image, float cx, float cy, float radius, const Color4B& c) {
    for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
        for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The edge fades over one pixel: full at radius - 0.5, half at radius, none at radius
            // + 0.5.
            float coverage = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            if (coverage > 0)
                blend(image, x, y, c, coverage);
        }
}

void fillStar(Image& image, float cx, float cy, float outer, float inner, const Color4B& c) {
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        // Rows grow downwards, so starting at minus a quarter turn puts the first point straight
        // up. Ten steps of 36 degrees alternate between outer and inner.
        float a = -1.5707963f + i * 3.14159265f / 5;
        float r = i % 2 == 0 ? outer : inner;
        px[i] = cx + r * std::cos(a);
        py[i] = cy + r * std::sin(a);
    }
    // Four samples per pixel for smooth edges.
    for (int y = int(cy - outer - 1); y <= int(cy + outer + 1); ++y)
        for (int x = int(cx - outer - 1); x <= int(cx + outer + 1); ++x) {
            int inside = 0;
            for (int s = 0; s < 4; ++s) {
                float sx = x + 0.25f + 0.5f * (s % 2), sy = y + 0.25f + 0.5f * (s / 2);
                bool in = false;
                // Even-odd test: each outline edge crossed to the right of the sample flips in. j
                // starts at 9 to close the outline, and the first condition rules out level edges,
                // so the division is never by zero.
                for (int i = 0, j = 9; i < 10; j = i++)
                    if ((py[i] > sy) != (py[j] > sy) && sx < (px[j] - px[i]) * (sy - py[i]) / (py[j] - py[i]) + px[i])
                        in = !in;
                inside += in;
            }
            if (inside > 0)
                blend(image, x, y, c, inside / 4.f);
        }
}

void strokeLine(Image& image, float x0, float y0, float x1, float y1, float width, const Color4B& c) {
    // The lower limit avoids dividing by zero when both ends coincide; such a line becomes a round
    // dot.
    const float length = std::max(1e-3f, std::hypot(x1 - x0, y1 - y0));
    const int minX = int(std::min(x0, x1) - width), maxX = int(std::max(x0, x1) + width);
    const int minY = int(std::min(y0, y1) - width), maxY = int(std::max(y0, y1) + width);
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // t is the nearest point along the line, held to its ends, which rounds the caps. For
            // (10,17) to (24,17) at width 4, pixel (8,16) gets t = 0, d = 1.58 and coverage 0.92.
            float t = std::clamp(((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (length * length), 0.f, 1.f);
            float d = std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0)));
            float coverage = std::clamp(width / 2 - d + 0.5f, 0.f, 1.f);
            if (coverage > 0)
                blend(image, x, y, c, coverage);
        }
}

void strokeArc(Image& image, float cx, float cy, float radius, float from, float to, float width, const Color4B& c) {
    for (int y = int(cy - radius - width); y <= int(cy + radius + width); ++y)
        for (int x = int(cx - radius - width); x <= int(cx + radius + width); ++x) {
            float dx = x + 0.5f - cx, dy = cy - (y + 0.5f);
            // atan2 returns -pi to pi, so from and to are compared on that range. The angle test
            // cuts the ends straight, without strokeLine's round caps.
            float a = std::atan2(dy, dx);
            if (a < from || a > to)
                continue;
            float d = std::fabs(std::hypot(dx, dy) - radius);
            float coverage = std::clamp(width / 2 - d + 0.5f, 0.f, 1.f);
            if (coverage > 0)
                blend(image, x, y, c, coverage);
        }
}

Image guideCard(int w, int h, int radius) {
    // Inset by 4 with a radius 4 smaller, the body leaves an even rim: 96 by 72 gives an edge of
    // 92 by 64 at (2,0) and a body of 84 by 56 at (6,4).
    Image image(w, h);
    stamp(image, panel(w - 4, h - 8, Color4B(0, 0, 0, 80), radius, 0), 2, 8);
    stamp(image, panel(w - 4, h - 8, rgba(theme::PANEL_EDGE), radius, 0), 2, 0);
    stamp(image, panel(w - 12, h - 16, rgba(theme::PANEL), std::max(1, radius - 4), 0), 6, 4);
    return image;
}

Image guideArrow(int w, int h, bool up) {
    Image image(w, h);
    auto shape = [&](float grow, const Color4B& c) {
        // Head: the half towards the tip; shaft: the other half.
        const float tip = 3.f - grow, baseY = h / 2.f + grow, half = w / 2.f - 3.f + grow;
        for (int y = 0; y < h; ++y) {
            // Picture rows run downwards: an arrow pointing up has its tip in row 0.
            const float py = (up ? y : h - 1 - y) + 0.5f;
            for (int x = 0; x < w; ++x) {
                const float px = x + 0.5f;
                bool inside = false;
                // The head widens evenly from the tip to the base. At 48 by 56 with grow 0 it runs
                // from 3 to 28, so halfway, at 15.5, it reaches 10.5 to each side.
                if (py >= tip && py <= baseY)
                    inside = std::fabs(px - w / 2.f) <= half * (py - tip) / (baseY - tip);
                // The shaft begins one row above the head's base so that no gap opens between
                // them.
                if (py > baseY - 1 && py <= h - 3.f + grow)
                    inside = inside || std::fabs(px - w / 2.f) <= w / 6.f + grow;
                if (inside)
                    blend(image, x, y, c);
            }
        }
    };
    // The grown shape goes first; the plain one on top leaves 2.5 pixels of it as the outline.
    shape(2.5f, rgba(theme::OUTLINE));
    shape(0.f, rgba(theme::GOLD));
    // A light stripe down the middle gives it some depth.
    for (int y = 12; y < h - 6; ++y)
        blend(image, w / 2 - 1, up ? y : h - 1 - y, rgba(theme::TEXT_LIGHT, 110));
    return image;
}

}  // namespace artgen
