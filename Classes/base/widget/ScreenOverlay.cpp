/*
 * Moves an overlay into and out of the director's single notification slot, and pauses or resumes
 * the running scene's listeners to match.
 */
#include "base/widget/ScreenOverlay.h"

#include "engine/base/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace screenoverlay {

void present(engine::Node* overlay) {
    engine::Director& director = engine::Director::shared();
    // Becoming the notification node starts the overlay, so its actions run.
    director.setNotificationNode(overlay);
    if (engine::Scene* running = director.getRunningScene())
        director.getEventDispatcher()->pauseEventListenersForTarget(running, true);
    overlay->setVisible(true);
}

void dismiss(engine::Node* overlay) {
    engine::Director& director = engine::Director::shared();
    // Done before the check, so an overlay that was replaced in the slot is hidden too, while the
    // slot and the pause stay with its successor.
    overlay->setVisible(false);
    if (director.getNotificationNode() != overlay)
        return;
    director.setNotificationNode(nullptr);
    if (engine::Scene* running = director.getRunningScene())
        director.getEventDispatcher()->resumeEventListenersForTarget(running, true);
}

}  // namespace screenoverlay
