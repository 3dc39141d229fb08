// Puts the screens in place at launch: the router's factories of the screens that exist, and
// the screens' services on the socket controller. Later screens register themselves the same way.
#pragma once

namespace engine {
class Scene;
}

namespace GameScreens {

// Idempotent.
void install();
// install(), then the start screen in its full start-up mode: the application's first scene.
engine::Scene* createFirstScene();

}  // namespace GameScreens
