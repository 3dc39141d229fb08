/*
 * Saves numbered pictures of the screen, both on each scene change the Director reports and on
 * direct calls to capture(), which share one counter. prepare() comes before start().
 */
#include "ScreenshotRecorder.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "WritableFolder.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace client {

ScreenshotRecorder::ScreenshotRecorder(std::string directory) : directory_(std::move(directory)) {}

ScreenshotRecorder::~ScreenshotRecorder() {
    // Zero means start() never ran. The observer captures this object, so it must be gone before
    // the object is.
    if (observer_ != 0) {
        engine::Director::shared().removeSceneEnteredObserver(observer_);
    }
}

bool ScreenshotRecorder::prepare(std::string& error) {
    return prepareWritableFolder(directory_, "screenshot", error);
}

void ScreenshotRecorder::start() {
    observer_ = engine::Director::shared().addSceneEnteredObserver(
        [this](engine::Scene* scene) { capture(scene->getName()); });
}

std::string ScreenshotRecorder::fileName(int number, const std::string& screenName) {
    std::string name;
    for (char c : screenName) {
        // The cast avoids undefined behaviour in isalnum for negative characters.
        const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    if (name.empty()) {
        name = "Scene";
    }
    char prefix[16];
    // Three digits are a minimum: 7 gives "007-" and 1000 gives "1000-".
    std::snprintf(prefix, sizeof prefix, "%03d-", number);
    return prefix + name + ".png";
}

void ScreenshotRecorder::capture(const std::string& screenName) {
    // Counted before writing, so a failed write leaves a gap in the numbers.
    ++changes_;
    const std::string path = (std::filesystem::path(directory_) / fileName(changes_, screenName)).string();
    engine::Image frame;
    engine::utils::renderFrame(frame);
    if (!frame.saveToFile(path)) {
        engine::log("screenshot: cannot write %s", path.c_str());
        return;
    }
    ++written_;
}

}  // namespace client
