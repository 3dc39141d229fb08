/*
 * Turns scene changes into numbered PNG files. The observer added by start() gives every entered
 * scene the next number and looks up its settling time; the picture is then written at once or
 * left to a single delayed task on the director's scheduler. capture() draws from the same
 * counter, so its pictures and those of the screens share one sequence. A failed write is logged
 * and its number is not used again.
 */
#include "ScreenshotRecorder.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "WritableFolder.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/image/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace client {
namespace {

const char SETTLE_KEY[] = "screenshot.settle";

// The start display of each game screen: a duel's "ready" display, the start request and the
// server's first question; the result's banner, rewards and buttons coming in; practice's and a
// mission's intro and their first question's fade-in.
struct Settle {
    const char* screen;
    float seconds;
};
constexpr Settle SETTLES[] = {{"OnlinePlay", 6.f}, {"OnlineResult", 4.f}, {"Practice", 7.f}, {"Mission", 7.f}};

}  // namespace

ScreenshotRecorder::ScreenshotRecorder(std::string directory) : directory_(std::move(directory)) {}

// The observer and the delayed task both hold a plain `this`, so both have to be withdrawn before
// the object goes; otherwise the director or the scheduler would call into freed memory.
ScreenshotRecorder::~ScreenshotRecorder() {
    if (observer_ != 0) {
        engine::Director::shared().removeSceneEnteredObserver(observer_);
    }
    if (waiting_) {
        engine::Director::shared().getScheduler()->unschedule(SETTLE_KEY, this);
    }
}

float ScreenshotRecorder::settleSecondsAfterEntry(const std::string& screenName) {
    for (const Settle& settle : SETTLES) {
        if (screenName == settle.screen) {
            return settle.seconds;
        }
    }
    return 0.f;
}

bool ScreenshotRecorder::prepare(std::string& error) {
    return prepareWritableFolder(directory_, "screenshot", error);
}

void ScreenshotRecorder::start() {
    observer_ = engine::Director::shared().addSceneEnteredObserver([this](engine::Scene* scene) {
        engine::Scheduler* scheduler = engine::Director::shared().getScheduler();
        // At most one picture waits at a time. If "OnlinePlay" enters as change 3 and "Home"
        // follows after 2 of its 6 seconds, the task for 3 is dropped and "Home" is written as
        // 004-Home.png; no file carries 003.
        if (waiting_) {
            scheduler->unschedule(SETTLE_KEY, this);
            waiting_ = false;
        }
        // The number is the change's, whenever the picture is taken.
        const std::string name = scene->getName();
        const int number = ++changes_;
        const float settle = settleSecondsAfterEntry(name);
        if (settle <= 0.f) {
            write(number, name);
            return;
        }
        waiting_ = true;
        scheduler->scheduleOnce(
            [this, number, name](float) {
                waiting_ = false;
                write(number, name);
            },
            this, settle, SETTLE_KEY);
    });
}

std::string ScreenshotRecorder::fileName(int number, const std::string& screenName) {
    std::string name;
    for (char c : screenName) {
        // isalnum is undefined for negative values, hence the cast. The test works byte by byte,
        // so in the "C" locale a two-byte UTF-8 letter becomes two underscores.
        const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    if (name.empty()) {
        name = "Scene";
    }
    // An int takes at most 11 characters, so with the dash and the terminator 13 of the 16 bytes
    // are used. The width is a minimum: 7 gives "007-", 1000 gives "1000-".
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", number);
    return prefix + name + ".png";
}

void ScreenshotRecorder::capture(const std::string& screenName) {
    write(++changes_, screenName);
}

void ScreenshotRecorder::write(int number, const std::string& screenName) {
    const std::string path = (std::filesystem::path(directory_) / fileName(number, screenName)).string();
    engine::Image frame;
    engine::utils::renderFrame(frame);
    if (!frame.saveToFile(path)) {
        engine::log("screenshot: cannot write %s", path.c_str());
        return;
    }
    // Reached only after a successful save, so written() can be lower than the highest number
    // given out.
    ++written_;
}

}  // namespace client
