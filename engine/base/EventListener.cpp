/*
 * Stores what a derived listener passes in; an empty callback is accepted here and refused later,
 * when checkAvailable runs at registration.
 */
#include "engine/base/EventListener.h"

#include "engine/base/CallbackGate.h"

namespace engine {

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback) {
    type_ = type;
    listenerID_ = listenerID;
    onEvent_ = std::move(callback);
    return true;
}

}  // namespace engine
