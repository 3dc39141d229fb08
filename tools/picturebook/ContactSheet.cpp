// Puts screenshots side by side on one picture, each shrunk to half its size with its name
// under it, under a title: a contact sheet, so that every screen and window of a run can be
// judged at once.
//     quorvanta-contact-sheet OUT.png TITLE DIR [DIR...]
// The pictures are every .png file of each folder, in the order of their names; a name is the
// file name without its leading number ("014-Home.png" is "Home"). With more than one folder, a
// folder's name goes before each of its pictures' names ("duel: OnlinePlay").
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/text/TextRenderer.h"

namespace fs = std::filesystem;
using engine::Image;

namespace {

constexpr int COLUMNS = 8;
constexpr int SHRINK = 2;  // each picture at half its size
constexpr int GAP = 14;
constexpr int CAPTION = 30;
constexpr int TITLE = 56;
const engine::Color4B BACKGROUND{30, 24, 48, 255};

struct Shot {
    std::string name;
    Image picture;
};

// Averages each SHRINK × SHRINK block of pixels.
Image shrink(const Image& in) {
    Image out;
    out.reset(in.getWidth() / SHRINK, in.getHeight() / SHRINK);
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < SHRINK; ++dy)
                for (int dx = 0; dx < SHRINK; ++dx) {
                    const uint8_t* p = in.pixelAt(x * SHRINK + dx, y * SHRINK + dy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            uint8_t* q = out.pixelAt(x, y);
            for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(sum[c] / (SHRINK * SHRINK));
        }
    return out;
}

// Draws `picture` over `sheet` with its top-left corner at (left, top), blending by alpha.
void paste(Image& sheet, const Image& picture, int left, int top) {
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x) {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= sheet.getWidth() || ty >= sheet.getHeight()) continue;
            const uint8_t* s = picture.pixelAt(x, y);
            uint8_t* d = sheet.pixelAt(tx, ty);
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
            d[3] = 255;
        }
}

Image textPicture(const std::string& text, float size, int width) {
    engine::TextStyle style;
    style.fontFile = engine::TextRenderer::resolveFontFile("DejaVuSans-Bold.ttf");
    style.fontSize = size;
    style.color = engine::Color4B(255, 255, 255, 255);
    style.wrapWidth = width;
    style.alignment = engine::TextHAlignment::CENTER;
    Image out;
    engine::TextRenderer::render(text, style, out);
    return out;
}

std::string shotName(const fs::path& file) {
    std::string name = file.stem().string();
    const size_t dash = name.find('-');
    if (dash != std::string::npos && dash > 0 &&
        std::all_of(name.begin(), name.begin() + static_cast<long>(dash), [](char c) { return c >= '0' && c <= '9'; }))
        name = name.substr(dash + 1);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT.png TITLE DIR [DIR...]\n", argv[0]);
        return 2;
    }
    std::vector<Shot> shots;
    const bool manyFolders = argc > 4;
    for (int i = 3; i < argc; ++i) {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(argv[i], error))
            if (entry.path().extension() == ".png") files.push_back(entry.path());
        if (error) {
            std::fprintf(stderr, "contact sheet: cannot read %s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            Image picture;
            if (!picture.initWithImageFile(file.string())) {
                std::fprintf(stderr, "contact sheet: cannot read %s\n", file.c_str());
                continue;
            }
            const std::string folder = fs::path(argv[i]).filename().string();
            shots.push_back({(manyFolders ? folder + ": " : "") + shotName(file), shrink(picture)});
        }
    }
    if (shots.empty()) {
        std::fprintf(stderr, "contact sheet: no pictures\n");
        return 1;
    }
    int cellWidth = 0, cellHeight = 0;
    for (const Shot& shot : shots) {
        cellWidth = std::max(cellWidth, shot.picture.getWidth());
        cellHeight = std::max(cellHeight, shot.picture.getHeight());
    }
    const int columns = std::min<int>(COLUMNS, static_cast<int>(shots.size()));
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    Image sheet;
    sheet.reset(GAP + columns * (cellWidth + GAP), TITLE + rows * (cellHeight + CAPTION + GAP) + GAP);
    for (int y = 0; y < sheet.getHeight(); ++y)
        for (int x = 0; x < sheet.getWidth(); ++x) {
            uint8_t* p = sheet.pixelAt(x, y);
            p[0] = BACKGROUND.r, p[1] = BACKGROUND.g, p[2] = BACKGROUND.b, p[3] = 255;
        }
    const Image title = textPicture(argv[2], 30, sheet.getWidth() - 2 * GAP);
    paste(sheet, title, (sheet.getWidth() - title.getWidth()) / 2, (TITLE - title.getHeight()) / 2);
    for (size_t i = 0; i < shots.size(); ++i) {
        const int left = GAP + static_cast<int>(i % columns) * (cellWidth + GAP);
        const int top = TITLE + static_cast<int>(i / columns) * (cellHeight + CAPTION + GAP);
        paste(sheet, shots[i].picture, left + (cellWidth - shots[i].picture.getWidth()) / 2, top);
        const Image caption = textPicture(shots[i].name, 13, cellWidth);
        paste(sheet, caption, left + (cellWidth - caption.getWidth()) / 2, top + cellHeight + 4);
    }
    engine::TextRenderer::closeAll();
    if (!sheet.saveToFile(argv[1])) {
        std::fprintf(stderr, "contact sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("contact sheet: %s, %zu pictures\n", argv[1], shots.size());
    return 0;
}
