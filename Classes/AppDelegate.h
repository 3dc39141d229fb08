// The game's application object: what the core does when the engine launches it, when it goes
// to the background and comes back, and when it ends. The first scene is the start screen's, which
// installs itself through setFirstSceneFactory; until it exists, launch runs an empty scene.
#pragma once

#include <functional>
#include <string>

#include "engine/platform/Application.h"

namespace engine {
class Scene;
}

class AppDelegate : public engine::Application {
public:
    // The file search paths, in lookup order.
    static const char* const SEARCH_PATHS[8];
    static constexpr float DESIGN_WIDTH = 480.f;
    static constexpr float DESIGN_HEIGHT = 800.f;
    static constexpr int WINDOW_WIDTH = 338;
    static constexpr int WINDOW_HEIGHT = 600;

    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The desktop window's caption (a setting; QUORVANTA_WINDOW_TITLE overrides it).
    static std::string windowTitle();
    // Builds the first scene (the start screen in its full start-up mode).
    static void setFirstSceneFactory(std::function<engine::Scene*()> factory);

private:
    // Stops the long-lived services in the reverse order of their start.
    void shutdownServices();

    // The friends' pictures are removed at the end only by a run that launched.
    bool launched = false;
};
