// Picture decoding and saving through real PNG and JPEG files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/image/Image.h"

using engine::Image;

namespace {

// Gives each test its own folder and collects log lines in lines_ instead of printing them, so a
// test can check what was reported.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("qv-image-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to be removed before the fixture is destroyed;
        // a later log line would otherwise write into a dead lines_.
        engine::setLogSink({});
        engine::setLogToStderr(true);
        std::filesystem::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A gradient with a see-through column, so that colour and alpha errors both show.
    static Image gradient(int w, int h) {
        Image image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = image.pixelAt(x, y);
                // Scales the column to 0..255, both ends included: with w = 17, x = 1 gives 15 and
                // x = 16 gives 255. Width and height must be at least 2, or the division is by
                // zero.
                p[0] = uint8_t(x * 255 / (w - 1));
                p[1] = uint8_t(y * 255 / (h - 1));
                p[2] = 90;
                p[3] = x == 0 ? 0 : 255;
            }
        return image;
    }

    std::filesystem::path dir_;
    std::vector<std::string> lines_;
};

}  // namespace

TEST_F(ImageFiles, PngKeepsEveryPixelAndAlpha) {
    Image original = gradient(17, 9);
    ASSERT_TRUE(original.saveToFile(path("g.png")));
    Image loaded;
    ASSERT_TRUE(loaded.initWithImageFile(path("g.png")));
    ASSERT_EQ(loaded.getWidth(), 17);
    ASSERT_EQ(loaded.getHeight(), 9);
    // Compares whole buffers, so the colour under the fully transparent column 0 must survive too,
    // not just the visible pixels.
    EXPECT_EQ(std::vector<unsigned char>(loaded.getData(), loaded.getData() + loaded.getDataLen()),
              std::vector<unsigned char>(original.getData(), original.getData() + original.getDataLen()));
}

TEST_F(ImageFiles, RgbSavesAndJpegDropAlphaAndJpegStaysClose) {
    Image original = gradient(32, 32);
    for (const char* name : {"rgb.png", "photo.jpg", "photo.JPEG"}) {
        SCOPED_TRACE(name);
        // The second argument is true only for the PNG. Both JPEG names pass false and must still
        // come back opaque; the upper-case one also shows that the extension's case does not
        // matter.
        ASSERT_TRUE(original.saveToFile(path(name), std::string(name) == "rgb.png"));
        Image loaded;
        ASSERT_TRUE(loaded.initWithImageFile(path(name)));
        ASSERT_EQ(loaded.getWidth(), 32);
        // Column 0 was written with alpha 0, so reading 255 here proves that the alpha was
        // dropped.
        EXPECT_EQ(loaded.pixelAt(0, 5)[3], 255) << "no alpha channel is stored";
        const uint8_t* p = loaded.pixelAt(20, 10);
        const uint8_t* q = original.pixelAt(20, 10);
        // The original pixel is (164, 82, 90), from 20 * 255 / 31 and 10 * 255 / 31. The margin of
        // 12 leaves room for JPEG loss, and alpha is left out because it differs by design.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], q[c], 12);
    }
}

TEST_F(ImageFiles, BadInputFailsWithALogLineAndLeavesThePictureEmpty) {
    { std::ofstream(path("junk.png")) << "this is not a picture"; }
    { std::ofstream(path("cut.png"), std::ios::binary).write("\x89PNG\r\n\x1a\n\0\0", 10); }
    struct Case { const char* name; std::string file; } cases[] = {
        {"text file", path("junk.png")}, {"truncated png", path("cut.png")}, {"missing", path("none.png")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        // Starts from a filled picture, so isEmpty() below shows that a failed load clears the old
        // pixels and not merely that nothing was loaded.
        Image image = gradient(4, 4);
        EXPECT_FALSE(image.initWithImageFile(c.file));
        EXPECT_TRUE(image.isEmpty());
        ASSERT_FALSE(lines_.empty());
        EXPECT_NE(lines_.back().find(c.file), std::string::npos) << lines_.back();
    }
}

TEST_F(ImageFiles, SavingRefusesUnknownFormatsAndEmptyPictures) {
    lines_.clear();
    EXPECT_FALSE(gradient(4, 4).saveToFile(path("g.bmp")));
    EXPECT_FALSE(Image().saveToFile(path("empty.png")));
    EXPECT_FALSE(gradient(4, 4).saveToFile(path("no-such-dir/g.png")));
    // One line for each of the three refusals, so none fails silently or reports twice.
    EXPECT_EQ(lines_.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(path("g.bmp")));
}
