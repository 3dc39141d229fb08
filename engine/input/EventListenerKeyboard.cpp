/*
 * Ties keyboard events to their listeners: both report the same LISTENER_ID, and the listener
 * picks its callback by whether the key went down or up.
 */
#include "engine/input/EventListenerKeyboard.h"

namespace engine {

const std::string EventListenerKeyboard::LISTENER_ID = "__keyboard";

std::string EventKeyboard::getListenerID() const { return EventListenerKeyboard::LISTENER_ID; }

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    // Callbacks are read at each event, so they may be set after create().
    listener->init(Type::KEYBOARD, LISTENER_ID, [listener](Event* event) {
        auto* key = static_cast<EventKeyboard*>(event);
        const auto& handler = key->isPressed() ? listener->onKeyPressed : listener->onKeyReleased;
        if (handler) handler(key->getKeyCode(), event);
    });
    listener->autorelease();
    return listener;
}

}  // namespace engine
