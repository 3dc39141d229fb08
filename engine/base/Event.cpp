/*
 * Gives each built-in event type a fixed listener id, while CUSTOM shares the fallback after the
 * switch unless a subclass overrides it.
 */
#include "engine/base/Event.h"

namespace engine {

std::string Event::getListenerID() const {
    switch (type_) {
        case Type::TOUCH: return "__touch";
        case Type::KEYBOARD: return "__keyboard";
        case Type::MOUSE: return "__mouse";
        case Type::ACCELERATION: return "__acceleration";
        case Type::FOCUS: return "__focus";
        case Type::CUSTOM: break;
    }
    return "__custom";
}

}  // namespace engine
