// The CPU blur against a direct evaluation of the blur formula, and the one-shot blur into a
// file with its completion on the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/action/TextureBlur.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

using engine::Image;

namespace {

// The blur as the shader states it: a double loop over both offsets, tent weights, linear
// filtering with clamped edges.
float direct(const Image& image, int px, int py, int channel, float r, float n) {
    // Positions outside the picture take the nearest edge pixel, so windows that hang over the
    // border still have a value everywhere.
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, image.getWidth() - 1);
        y = std::clamp(y, 0, image.getHeight() - 1);
        return float(image.pixelAt(x, y)[channel]);
    };
    // Mixes the four surrounding pixels. The floor matters left of and above the picture: x = -0.5
    // gives x0 = -1 and fx = 0.5, whereas truncating would give 0 and a negative fraction.
    auto sample = [&](float x, float y) {
        int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        float fx = x - x0, fy = y - y0;
        return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
               (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    };
    // For r = 4 and n = 6 the step is 2/3, so the offsets run -4, -3.33, -2.67 and so on.
    float step = r / n, sum = 0, weights = 0;
    for (float x = -r; x < r; x += step)
        for (float y = -r; y < r; y += step) {
            // The weight falls from r × r at the centre to 0 at distance r, so the first offset,
            // -r, adds nothing.
            float w = (r - std::fabs(x)) * (r - std::fabs(y));
            sum += sample(px + x, py + y) * w;
            weights += w;
        }
    // Dividing by the summed weights keeps the brightness, so an even area comes out with its own
    // value.
    return sum / weights;
}

}  // namespace

// At 13 × 9 with radius 4 only the pixels with x from 4 to 8 in row 4 have a window wholly inside
// the picture, so nearly all of them exercise the clamping. The fixed seed gives the same noise on
// every run.
TEST(TextureBlur, MatchesTheBlurFormulaEverywhere) {
    Image image(13, 9);
    std::mt19937 random(7);
    for (size_t i = 0; i < image.getDataLen(); ++i) image.getData()[i] = uint8_t(random() % 256);
    Image blurred = TextureBlur::blur(image, TextureBlur::BLUR_RADIUS, TextureBlur::SAMPLE_NUM);
    ASSERT_EQ(blurred.getWidth(), 13);
    // The reference gets 4 and 6 as plain numbers, so they must agree with BLUR_RADIUS and
    // SAMPLE_NUM. The tolerance of 1 covers turning the result into a byte.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(blurred.pixelAt(x, y)[c], direct(image, x, y, c, 4.f, 6.f), 1.0) << x << "," << y << " c" << c;
}

TEST(TextureBlur, SpreadsAPointNoFurtherThanTheRadiusAndKeepsFlatAreas) {
    Image dot(21, 21);
    dot.fill(0, 0, 0, 255);
    // Only red is set. Three pixels away, at x = 13, some of it must arrive; five away, at 15 and
    // 5, none may.
    dot.pixelAt(10, 10)[0] = 255;
    Image blurred = TextureBlur::blur(dot, 4.f, 6.f);
    EXPECT_GT(blurred.pixelAt(10, 10)[0], blurred.pixelAt(12, 10)[0]);
    EXPECT_GT(blurred.pixelAt(13, 10)[0], 0);
    EXPECT_EQ(blurred.pixelAt(15, 10)[0], 0);
    EXPECT_EQ(blurred.pixelAt(5, 10)[0], 0);
    EXPECT_EQ(blurred.pixelAt(10, 10)[3], 255) << "an opaque picture stays opaque";

    Image flat(6, 6);
    flat.fill(90, 120, 30, 255);
    Image same = TextureBlur::blur(flat, 4.f, 6.f);
    // (0, 5) is a corner, where much of the window lies outside, so this also shows that clamped
    // edges do not darken the picture.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(same.pixelAt(0, 5)[c], flat.pixelAt(0, 5)[c]);
}

class TextureBlurFile : public ::testing::Test {
protected:
    // The writable path and the search path both point at the test's folder, so a bare file name
    // is found there as input and ends up there as output. Removing the folder first clears
    // leftovers from an earlier run.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qv-blur-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::shared().setWritablePath(dir_.string() + "/");
        engine::FileUtils::shared().setSearchPaths({dir_.string()});
        engine::setLogToStderr(false);
        engine::Director::shared().reset();
    }
    // Cached textures are dropped and the pool is drained before the folder they were loaded from
    // is deleted.
    void TearDown() override {
        engine::Director::shared().reset();
        engine::TextureCache::shared().removeAllTextures();
        engine::AutoreleasePool::current().drain();
        engine::setLogToStderr(true);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(TextureBlurFile, WritesTheBlurredPictureAndCallsDoneNextFrame) {
    Image stripes(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // Stripes 4 pixels wide: x = 0 to 3 is black, 4 to 7 white, 8 to 11 black again.
            uint8_t v = (x / 4) % 2 ? 255 : 0;
            uint8_t* p = stripes.pixelAt(x, y);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    ASSERT_TRUE(stripes.saveToFile((dir_ / "shot.png").string()));
    int done = 0;
    TextureBlur::create("shot.png", 12, "blurred.jpg", [&] { ++done; });
    // Still 0 here: the callback must not run inside create, only in a later frame.
    EXPECT_EQ(done, 0);
    engine::Director::shared().mainLoop(1.f / 60);
    ASSERT_EQ(done, 1);
    engine::Director::shared().mainLoop(1.f / 60);
    EXPECT_EQ(done, 1) << "called once";

    Image written;
    ASSERT_TRUE(written.initWithImageFile((dir_ / "blurred.jpg").string()));
    ASSERT_EQ(written.getWidth(), 24);
    ASSERT_EQ(written.getHeight(), 16);
    Image expected = TextureBlur::blur(stripes, 4.f, 6.f);
    // The reference is a blur with 4 and 6, not with the 12 passed to create. The tolerance of 12
    // levels leaves room for JPEG losses.
    for (int x : {2, 6, 12}) EXPECT_NEAR(written.pixelAt(x, 8)[0], expected.pixelAt(x, 8)[0], 12) << x;
    // x = 4 is the first white column next to a black stripe, 255 before the blur, so a value
    // between 40 and 215 shows that black was mixed in.
    EXPECT_GT(written.pixelAt(4, 8)[0], 40) << "an edge is smoothed, not hard";
    EXPECT_LT(written.pixelAt(4, 8)[0], 215);
}

TEST_F(TextureBlurFile, MissingPictureWritesNothingAndNeverCallsDone) {
    bool done = false;
    TextureBlur::create("no-such.png", 4, "out.png", [&] { done = true; });
    // Several frames go by, so a callback that came late would be caught too.
    for (int frame = 0; frame < 3; ++frame) engine::Director::shared().mainLoop(1.f / 60);
    EXPECT_FALSE(done);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.png"));
}
