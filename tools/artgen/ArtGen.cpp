// Generates the client's placeholder art: flat pictures with a label, sprite sheets with their
// property lists, a bitmap font of digits and particle files. The output is committed under
// content/client; run again after changing this file:
//     quorvanta-artgen content/client
// The sounds come from tools/soundgen/make_sounds.py.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArtKit.h"
#include "engine/text/TextRenderer.h"

using namespace artgen;

namespace {

// Digits, sign, dot and slash rendered with DejaVu into a bitmap font.
void writeBitmapFont(const fs::path& dir) {
    // The position in this string decides the cell on the page, eight to a row. Order is free,
    // because each character's place is written to the .fnt beside its code, but the page must
    // have a cell for each one.
    const std::string chars = "0123456789+-./:";
    const int cell = 32, size = 26;
    // Eight columns and two rows of 32-pixel cells give 16 places, and the 15 characters use all
    // but the last. More than 16 would need a taller page here and a matching scaleH in the header
    // below.
    Image page(256, 64);
    std::ofstream fnt(dir / "score.fnt");
    // The character count in this header is one more than the string's length, because the space
    // is added as a line of its own after the loop: 15 + 1 = 16.
    fnt << "info face=\"score\" size=" << size << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=0,0\n"
        << "common lineHeight=" << cell << " base=" << size << " scaleW=256 scaleH=64 pages=1 packed=0\n"
        << "page id=0 file=\"score.png\"\nchars count=" << chars.size() + 1 << "\n";
    for (size_t i = 0; i < chars.size(); ++i) {
        engine::TextStyle style;
        style.fontFile = "DejaVuSans-Bold.ttf";
        style.fontSize = float(size);
        style.color = Color4B(255, 220, 80, 255);
        style.outlineSize = 2;
        style.outlineColor = Color4B(90, 40, 0, 255);
        Image glyph;
        engine::TextRenderer::render(std::string(1, chars[i]), style, glyph);
        // For '9', i is 9, which gives column 1 and row 1, so the glyph's corner is at x=32, y=32.
        int gx = int(i % 8) * cell, gy = int(i / 8) * cell;
        // Clipped to the cell, so that a glyph wider or taller than 32 pixels cannot run into its
        // neighbour. The clipped size is also what the .fnt records.
        int w = std::min(glyph.getWidth(), cell), h = std::min(glyph.getHeight(), cell);
        // The four bytes of a pixel are copied as they are, not blended, so the page keeps the
        // glyph's own alpha.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::copy(glyph.pixelAt(x, y), glyph.pixelAt(x, y) + 4, page.pixelAt(gx + x, gy + y));
        // The advance is three pixels less than the width, so the next character starts slightly
        // inside this one's box.
        fnt << "char id=" << int(chars[i]) << " x=" << gx << " y=" << gy << " width=" << w << " height=" << h
            << " xoffset=0 yoffset=0 xadvance=" << w - 3 << " page=0 chnl=15\n";
    }
    // The space has no pixels, only an advance of 10.
    fnt << "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    page.saveToFile((dir / "score.png").string());
}

// Writes one particle effect as a property list. Callers give the main values and the spreads
// follow from them: speed varies by a third, life and size by a quarter, and particles shrink to a
// quarter of their size. With speed 60, life 0.5 and size 18 that is 20, 0.125 and 4.5. Position
// spread, gravity and rotation are the same for every effect.
void writeParticles(const fs::path& dir, const std::string& name, float duration, int count, float life, float speed,
                    float angleVariance, const Color4B& start, const Color4B& end, float size) {
    std::ofstream out(dir / name);
    // A plist dictionary pairs each key with the value right after it, so both go out in one call.
    auto real = [&](const char* key, float v) { out << "<key>" << key << "</key><real>" << v << "</real>\n"; };
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    real("maxParticles", float(count));
    real("duration", duration);
    real("emitterType", 0);
    real("angle", 90);
    real("angleVariance", angleVariance);
    real("speed", speed);
    real("speedVariance", speed / 3);
    real("particleLifespan", life);
    real("particleLifespanVariance", life / 4);
    real("startParticleSize", size);
    real("startParticleSizeVariance", size / 4);
    real("finishParticleSize", size / 4);
    real("sourcePositionVariancex", 6);
    real("sourcePositionVariancey", 6);
    real("gravityy", -40);
    real("rotationEnd", 180);
    const char* channels[] = {"Red", "Green", "Blue", "Alpha"};
    // Same order as the channel names above, since one index reads all three arrays.
    const uint8_t s[] = {start.r, start.g, start.b, start.a}, e[] = {end.r, end.g, end.b, end.a};
    for (int c = 0; c < 4; ++c) {
        // Bytes become fractions from 0 to 1. The divisor must be a float: 120 / 255.f is about
        // 0.47, where integer division would give 0.
        real((std::string("startColor") + channels[c]).c_str(), s[c] / 255.f);
        real((std::string("finishColor") + channels[c]).c_str(), e[c] / 255.f);
    }
    // Refers by name to the star picture that main writes into the same folder.
    out << "<key>textureFileName</key><string>particle_star.png</string>\n</dict>\n</plist>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvanta-artgen OUT_DIR\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::path res = root / "res", sound = root / "sound";
    // Creates missing parent folders too and accepts existing ones. It has to come before the
    // writers, as an output stream does not create folders.
    fs::create_directories(res);
    fs::create_directories(sound);

    const Color4B blue(40, 110, 200, 255), green(40, 170, 80, 255), red(200, 60, 50, 255), gold(240, 190, 40, 255),
        grey(120, 120, 130, 255), white(245, 245, 245, 255), purple(120, 70, 170, 255);


    // Single pictures.
    struct Single { const char* name; Image image; } singles[] = {
        {"seperator.png", panel(200, 4, grey, 0, 0)},
        {"c_bar.png", panel(240, 24, grey, 10)},
        {"coin_progress_active.png", panel(240, 24, gold, 10)},
        {"exp_progress.png", panel(240, 18, grey, 8)},
        {"exp_full_active.png", panel(240, 18, green, 8)},
        {"ic_coin1.png", disc(32, gold)},
        {"level.png", disc(40, purple)},
        {"particle_star.png", disc(16, Color4B(255, 255, 255, 255))},
        {"slider_back.png", panel(200, 16, grey, 8)},
        {"textfield_bg.png", panel(200, 40, white, 8)},
        // The wait overlays' two turning icons: a letter on each shows the turn.
        {"loading_large.png", button(96, 96, blue, "Q")},
        {"loading_small.png", button(56, 56, gold, "?")},
    };
    for (const Single& s : singles) writePicture(res, s.name, s.image);

    // Sheets. Each frame is also what the screens ask for by name.

    addFrames("splash", {{"logo.png", button(300, 120, gold, "Quorvanta")},
                         {"loading_bg.png", panel(300, 20, grey, 8)},
                         {"loading_bar.png", panel(300, 20, green, 8)}});
    // The chat sheet (emoticons, bubble): DuelArt.cpp.
    writeSheet(res, "charging", {{"coin_pack.png", button(96, 96, gold, "$")}, {"ic_coin1.png", disc(32, gold)}});
    // Written at once from the full list given here, unlike frames passed to addFrames, which wait
    // for runAll.
    writeSheet(res, "tablelist", {{"row_bg.png", panel(440, 64, Color4B(50, 70, 110, 230), 8)},
                                  {"seperator.png", panel(200, 4, grey, 0, 0)}});
    std::vector<Frame> coins;
    for (int i = 1; i <= 6; ++i) {
        // Each frame turns the coin by 30 degrees and the cosine narrows it: widths 40, 34, 20, 6,
        // 19, 34. The minimum of 6 keeps the edge-on coin visible in frame 4. A seventh frame
        // would be 40 wide again, so the six loop.
        int w = std::max(6, int(40 * std::fabs(std::cos((i - 1) * 3.14159f / 6))));
        Image coin(40, 40);
        // The narrowed coin is centred on a canvas that stays 40 wide, so it turns about a fixed
        // axis: width 20 starts at x=10.
        stamp(coin, panel(w, 40, gold, w / 2), (40 - w) / 2, 0);
        coins.push_back({"coin_r_0" + std::to_string(i) + ".png", coin});
    }
    // A copy, so that "vs.png" joins only this sheet and coin_anim keeps just the six coins.
    std::vector<Frame> finding = coins;
    finding.push_back({"vs.png", button(80, 80, red, "VS")});
    writeSheet(res, "finding", finding);
    writeSheet(res, "coin_anim", coins);
    writeSheet(res, "guide", {{"guide_hand.png", disc(48, white)}, {"guide_arrow.png", button(64, 32, gold, ">")}});
    // The duel's frames of this sheet (answer cards, marks, banners, thinking dots): DuelArt.cpp.
    std::vector<Frame> home = {
        {"right_ans_bg.png", panel(220, 64, green, 12)},
        {"btn_play.png", button(200, 64, green, "Play")}, {"btn_play_select.png", button(200, 64, Color4B(30, 120, 60, 255), "Play")},
        {"btn_disabled.png", button(200, 64, grey, "Play")},
    };
    // Shares the "home" sheet with the frames drawDuel adds, so it must run before runAll, which
    // writes the collected sheets.
    addFrames("home", std::move(home));

    writeBitmapFont(res);
    writeParticles(res, "star_streak.plist", 0.5f, 60, 0.5f, 60, 30, Color4B(255, 240, 120, 255), Color4B(255, 120, 0, 0), 18);
    // A variance of 180 either side of the angle covers the full circle, so this one bursts in all
    // directions, while the streak above stays within 30. Both end colours have alpha 0, so the
    // particles fade out.
    writeParticles(res, "star_light_explore.plist", 0.3f, 80, 0.8f, 160, 180, Color4B(255, 255, 200, 255), Color4B(255, 200, 80, 0), 22);

    // The sounds are made by tools/soundgen/make_sounds.py (synthesised, MP3 through lame).
    // The screens' own art (ThemeArt.cpp, SplashArt.cpp, ...), then every sheet.
    runAll(Output{res, sound});
    std::printf("artgen: wrote %s and %s\n", res.c_str(), sound.c_str());
    return 0;
}
