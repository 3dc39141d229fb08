// The two loading icons of the wait overlays: the small one turns back, the large one forward,
// a full turn every 8 s, for ever.
#pragma once

namespace engine {
class Node;
}

namespace spinner {

inline constexpr float TURN_SECONDS = 8.f;

// Stops whatever the icons run and starts their turning again (null icons are skipped).
void restart(engine::Node* largeIcon, engine::Node* smallIcon);

}  // namespace spinner
