// The place above every scene that the wait and no-signal overlays take: while an overlay is
// there it runs and is drawn on top, and the running scene's listeners are paused, so the
// screen below takes no touches.
#pragma once

namespace engine {
class Node;
}

namespace screenoverlay {

// Puts the overlay above the scenes (replacing any other) and pauses the running scene.
void present(engine::Node* overlay);
// Takes the overlay away and resumes the running scene, unless another overlay has taken its
// place meanwhile; then that one stays, and so does the pause.
void dismiss(engine::Node* overlay);

}  // namespace screenoverlay
