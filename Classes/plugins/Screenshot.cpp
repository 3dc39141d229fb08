/*
 * Captures the screen into a file and passes it on to the photo share. sharing() starts capture()
 * now or on the next main-thread turn, and the capture's callback ends in afterCaptured(), which
 * uses the caption stored meanwhile.
 */
#include "plugins/Screenshot.h"

#include <chrono>

#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "plugins/FacebookHelper.h"

Screenshot* Screenshot::shared() {
    static Screenshot* instance = new Screenshot();
    return instance;
}

void Screenshot::sharing(const std::string& text, bool deferred) {
    if (!deferred) {
        capture(text);
        return;
    }
    // text is captured by value, as the caller's string may be gone when the task runs.
    engine::Director::shared().getScheduler()->performFunctionInMainThread([this, text] { capture(text); });
}

void Screenshot::capture(const std::string& text) {
    long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A clock reading of 1700000000123 gives "1700000000123.jpg".
    std::string name = std::to_string(now) + ".jpg";
    engine::utils::captureScreen([this](bool succeed, const std::string& path) { afterCaptured(succeed, path); }, name);
    fileName = name;
    caption = text;
}

void Screenshot::afterCaptured(bool succeeded, const std::string& path) {
    engine::EventDispatcher* events = engine::Director::shared().getEventDispatcher();
    if (!succeeded) {
        engine::log("Screenshot: the capture failed");
        events->dispatchCustomEvent(EVENT_CAPTURE_ERROR);
        return;
    }
    // Reports the picture only; the share starts afterwards and has its own outcome.
    events->dispatchCustomEvent(EVENT_CAPTURE_DONE);
    qozuser::FacebookHelper::shared()->sharePhotoWithImage(path, caption);
}
