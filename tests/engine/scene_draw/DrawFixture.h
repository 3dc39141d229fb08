// Shared set-up of the drawing tests: a temporary resource folder on the search paths, a
// director reset to a 100 × 100 design, captured log lines, and helpers to make pictures and
// read pixels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace drawtest {

inline const engine::Color4B RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255},
    WHITE{255, 255, 255, 255}, BLACK{0, 0, 0, 255};

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qv-draw-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "writable");
        engine::FileUtils::shared().setWritablePath((dir_ / "writable").string() + "/");
        engine::FileUtils::shared().setSearchPaths({dir_.string()});
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) { lines_.push_back(line); });
        engine::Director& director = engine::Director::shared();
        director.reset();
        setResolution(director);
    }
    // The frame and design sizes; drawing tests use a 100 × 100 canvas.
    virtual void setResolution(engine::Director& director) {
        director.setFrameSize(engine::Size(100, 100));
        director.setDesignResolutionSize(100, 100, engine::ResolutionPolicy::EXACT_FIT);
    }
    void TearDown() override {
        engine::Director::shared().reset();
        engine::TextureCache::shared().waitForQuit();
        engine::SpriteFrameCache::shared().removeSpriteFrames();
        engine::TextureCache::shared().removeAllTextures();
        engine::AutoreleasePool::current().drain();
        engine::setLogSink({});
        engine::setLogToStderr(true);
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Saves a picture of solid blocks: `rows` top to bottom, one colour per block of cell pixels.
    void writeBlocks(const std::string& name, const std::vector<std::vector<engine::Color4B>>& rows, int cell) {
        int h = int(rows.size()), w = int(rows[0].size());
        engine::Image image(w * cell, h * cell);
        for (int y = 0; y < h * cell; ++y)
            for (int x = 0; x < w * cell; ++x) {
                const engine::Color4B& c = rows[y / cell][x / cell];
                uint8_t* p = image.pixelAt(x, y);
                p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
            }
        ASSERT_TRUE(image.saveToFile(path(name)));
    }

    // Draws the node tree into a 100 × 100 canvas over black.
    const engine::Image& draw(engine::Node* root) {
        engine::utils::renderNode(root, canvas_, 100, 100, 1.f, BLACK);
        return canvas_;
    }

    // Pixel at (x, y) with y counted from the bottom, as scenes place things.
    engine::Color4B at(int x, int y) const {
        const uint8_t* p = canvas_.pixelAt(x, canvas_.getHeight() - 1 - y);
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    }

    bool logged(const std::string& part) const {
        for (const auto& line : lines_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
    std::vector<std::string> lines_;
    engine::Image canvas_;
};

}  // namespace drawtest
