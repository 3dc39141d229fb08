/*
 * Drives the game on a backend: run() launches it, then on each pass polls events, advances the
 * director by the elapsed time, presents the frame and sleeps for the rest of the interval. Events
 * pass through handle(), which deals with quitting, background changes and resizing itself and
 * gives the others to the input handler. The loop ends on a quit event or at the director's
 * request, and the director is reset on every way out of run().
 */
#include "engine/platform/Application.h"

#include <algorithm>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/Log.h"
#include "engine/input/InputDispatcher.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

Application* instance = nullptr;

}  // namespace

Application::Application()
    // By default input goes to the widgets; the dispatcher turns window pixels into design points.
    : inputHandler_([](const BackendEvent& event) { InputDispatcher::shared().handle(event); }) {
    if (instance) {
        log("Application: a second application object replaces the first");
    }
    instance = this;
}

Application::~Application() {
    // An older object destroyed after its replacement leaves the newer one registered.
    if (instance == this) {
        instance = nullptr;
    }
}

Application* Application::getInstance() {
    return instance;
}

void Application::enterBackground() {
    if (inBackground_) {
        return;
    }
    // Set before the hook, so a notice sent from inside the hook is ignored.
    inBackground_ = true;
    applicationDidEnterBackground();
}

void Application::enterForeground() {
    if (!inBackground_) {
        return;
    }
    inBackground_ = false;
    applicationWillEnterForeground();
}

void Application::setBackend(std::unique_ptr<Backend> backend) {
    backend_ = std::move(backend);
}

void Application::setAnimationInterval(double seconds) {
    // Zero and negative intervals are ignored and the previous one stays.
    if (seconds > 0.0) {
        animationInterval_ = seconds;
    }
}

void Application::setInputHandler(std::function<void(const BackendEvent&)> handler) {
    inputHandler_ = std::move(handler);
}

void Application::handle(const BackendEvent& event, bool& quit) {
    switch (event.type) {
        case BackendEvent::Type::QUIT:
            // Only raises the flag: the remaining events of the same poll are still handled, and
            // run() then stops without another frame.
            quit = true;
            break;
        case BackendEvent::Type::ENTER_BACKGROUND:
            enterBackground();
            // The input side cancels the touches in progress, so no button stays pressed.
            if (inputHandler_) {
                inputHandler_(event);
            }
            break;
        case BackendEvent::Type::ENTER_FOREGROUND:
            enterForeground();
            break;
        case BackendEvent::Type::WINDOW_RESIZED:
            Director::shared().setFrameSize(Size(static_cast<float>(event.width), static_cast<float>(event.height)));
            break;
        default:
            if (inputHandler_) {
                inputHandler_(event);
            }
            break;
    }
}

int Application::run() {
    if (!backend_) {
        backend_ = std::make_unique<HeadlessBackend>();
    }
    Director& director = Director::shared();
    if (!applicationDidFinishLaunching()) {
        log("Application: launch failed");
        director.reset();
        return 1;
    }
    std::vector<BackendEvent> events;
    double last = backend_->now();
    bool quit = false;
    while (!quit && !director.isEndRequested()) {
        const double frameStart = backend_->now();
        events.clear();
        backend_->pollEvents(events);
        for (const BackendEvent& event : events) {
            handle(event, quit);
        }
        if (quit) {
            break;
        }
        // A stall of 3 s advances the game by 0.25 s, and a clock that steps back gives 0 rather
        // than a negative time.
        const double dt = std::clamp(frameStart - last, 0.0, MAX_FRAME_TIME);
        last = frameStart;
        director.mainLoop(static_cast<float>(dt));
        // In the background the loop keeps ticking (queued work still runs) but draws nothing.
        if (director.isAnimating()) {
            backend_->presentFrame();
        }
        const double spent = backend_->now() - frameStart;
        // At 1/60 s, a frame that took 5 ms sleeps about 11.7 ms. One that overruns does not
        // sleep, and the lost time is not made up later.
        if (spent < animationInterval_) {
            backend_->sleep(animationInterval_ - spent);
        }
    }
    director.reset();
    return 0;
}

}  // namespace engine
