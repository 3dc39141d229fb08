// The two loading icons of the wait overlays: the small one turns back, the large one forward,
// a full turn every 8 s, for ever.
#pragma once

namespace engine {
class Node;
namespace ui {
class Text;
}
}  // namespace engine

namespace spinner {

inline constexpr float TURN_SECONDS = 8.f;

// The parts of the loading layout that the wait overlays use.
struct LoadingParts {
    engine::Node* background = nullptr;
    engine::ui::Text* text = nullptr;
    engine::Node* iconGroup = nullptr;
    engine::Node* largeIcon = nullptr;
    engine::Node* smallIcon = nullptr;
};

// Loads the layout, moves its background (stretched over the visible size) into owner and finds
// the parts; a missing layout or background leaves them null.
LoadingParts attachLoadingLayout(engine::Node* owner, const char* layout);

// Stops whatever the icons run and starts their turning again (null icons are skipped).
void restart(engine::Node* largeIcon, engine::Node* smallIcon);

}  // namespace spinner
