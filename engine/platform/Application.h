// The application object the engine drives: launch, background and foreground hooks, and the
// real-time run loop on a backend. The game derives from it; exactly one exists at a time.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

class Application {
public:
    static constexpr double DEFAULT_ANIMATION_INTERVAL = 1.0 / 60.0;
    // A frame longer than this (a stall, a debugger) counts as this long, so timers do not jump.
    static constexpr double MAX_FRAME_TIME = 0.25;

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    // Called once by run(); false ends the run at once.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Entry points for backends and hosts: each calls its hook once per change of state (a
    // second background notice while in the background is ignored).
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return inBackground_; }

    // The run loop's platform; run() uses a real-time headless backend when none was set.
    void setBackend(std::unique_ptr<Backend> backend);
    Backend* getBackend() const { return backend_.get(); }
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    // Receives the input events (touches, keys) and the background notice of the backend, on
    // the main thread. The default hands them to InputDispatcher::shared().handle.
    void setInputHandler(std::function<void(const BackendEvent&)> handler);

    // Launches, then runs frames at the animation interval until Director::end() or a quit
    // event; then drops the scenes and everything scheduled. Returns 0, or 1 when the launch failed.
    int run();

private:
    void handle(const BackendEvent& event, bool& quit);

    std::unique_ptr<Backend> backend_;
    std::function<void(const BackendEvent&)> inputHandler_;
    double animationInterval_ = DEFAULT_ANIMATION_INTERVAL;
    bool inBackground_ = false;
};

}  // namespace engine
