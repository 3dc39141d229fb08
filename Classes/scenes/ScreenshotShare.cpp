/*
 * Turns one share into a single callback. start() registers a listener for each capture outcome
 * and then calls the screen hook; whichever event arrives reaches __ended(), which posts stop() as
 * later work and passes the outcome to the owner.
 */
#include "scenes/ScreenshotShare.h"

#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/scene/Director.h"
#include "scenes/ScreenHooks.h"

using namespace engine;

ScreenshotShare::~ScreenshotShare() {
    stop();
}

void ScreenshotShare::start(const std::string& caption, std::function<void(bool failed)> ended, Post post) {
    // Has to come first: the assignments below overwrite _done and _error, and stop() needs the
    // old pointers to unregister and release them.
    stop();
    _ended = std::move(ended);
    _post = std::move(post);
    EventDispatcher* dispatcher = Director::shared().getEventDispatcher();
    _done = EventListenerCustom::create(global::EVENT_CAPTURE_DONE, [this](EventCustom*) { __ended(false); });
    _error = EventListenerCustom::create(global::EVENT_CAPTURE_ERROR, [this](EventCustom*) { __ended(true); });
    for (EventListenerCustom* listener : {_done, _error}) {
        // Paired with the release() in stop(), so the pointers stay valid for as long as this
        // object holds them.
        listener->retain();
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    if (screenhooks::current().shareScreenshot)
        screenhooks::current().shareScreenshot(caption);
}

void ScreenshotShare::stop() {
    EventDispatcher* dispatcher = Director::shared().getEventDispatcher();
    for (EventListenerCustom** listener : {&_done, &_error}) {
        if (*listener == nullptr)
            continue;
        dispatcher->removeEventListener(*listener);
        (*listener)->release();
        *listener = nullptr;
    }
}

void ScreenshotShare::__ended(bool failed) {
    // The listeners go after this dispatch, not inside it.
    if (_post)
        _post([this] { stop(); });
    if (_ended)
        _ended(failed);
}
