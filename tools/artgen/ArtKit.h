// The art generator's drawing kit and its registry. Each screen's art lives in a source file of
// its own that registers a generator with QV_ART_GENERATOR; the generators run in name order,
// write single pictures with writePicture and hand sprite-sheet frames to addFrames, and the
// sheets are written once every generator has run. Everything is deterministic, so a run on an
// unchanged tree writes the same files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/widget/Theme.h"
#include "engine/base/Types.h"
#include "engine/image/Image.h"

namespace artgen {

namespace fs = std::filesystem;
using engine::Color4B;
using engine::Image;

struct Frame {
    std::string name;
    Image image;
};

// Where a generator writes: res/ (pictures, sheets) and sound/ below the output folder.
struct Output {
    fs::path res;
    fs::path sound;
};

using Generator = void (*)(const Output& out);
struct Registration {
    Registration(const char* name, Generator generator);
};
#define QV_ART_GENERATOR(name, function) static ::artgen::Registration qvArtRegistration_##function(name, function)

// Runs every registered generator, then writes the sheets.
void runAll(const Output& out);
// Frames for the sheet NAME.png / NAME.plist (several generators may add to one sheet).
void addFrames(const std::string& sheet, std::vector<Frame> frames);

Color4B rgba(theme::Rgb rgb, uint8_t alpha = 255);
// Mixes two colours; t = 0 gives a, 1 gives b.
Color4B mix(const Color4B& a, const Color4B& b, float t);

void blend(Image& image, int x, int y, const Color4B& c, float coverage = 1.f);
// A rounded rectangle with a darker border, anti-aliased corners.
Image panel(int w, int h, const Color4B& fill, int radius, int border = 2);
Image disc(int size, const Color4B& fill);
void stamp(Image& dst, const Image& src, int dx, int dy);
// Text centred on the picture (DejaVu Sans Bold).
void label(Image& image, const std::string& text, int size, const Color4B& color);
Image button(int w, int h, const Color4B& fill, const std::string& text = "");
// A glossy game button: rounded body with a vertical shade, a light top half, a darker lip
// below and a soft drop shadow.
Image glossyButton(int w, int h, const Color4B& fill, bool pressed);
void writeSheet(const fs::path& dir, const std::string& name, const std::vector<Frame>& frames);
void writePicture(const fs::path& dir, const std::string& name, const Image& image);
Image background(int w, int h, const Color4B& top, const Color4B& bottom);
// Fills a circle (anti-aliased) centred at cx, cy.
void fillCircle(Image& image, float cx, float cy, float radius, const Color4B& c);
// A five-pointed star centred at cx, cy.
void fillStar(Image& image, float cx, float cy, float outer, float inner, const Color4B& c);
// A thick anti-aliased line.
void strokeLine(Image& image, float x0, float y0, float x1, float y1, float width, const Color4B& c);
// An arc of a circle between two angles (radians, 0 = right, counter-clockwise with y up).
void strokeArc(Image& image, float cx, float cy, float radius, float from, float to, float width, const Color4B& c);

// The first-run guides' look, shared by every guide: the speech card that carries a step's text
// (the dialog's cream body, its warm edge and a soft shadow; drawn nine-slice), and the gold
// arrow, outlined so it reads on the dimmed screen, that points from the card at a control.
Image guideCard(int w, int h, int radius);
Image guideArrow(int w, int h, bool up);

}  // namespace artgen
