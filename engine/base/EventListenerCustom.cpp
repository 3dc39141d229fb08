/*
 * Wraps a callback taking EventCustom in the base class's general one, so the dispatcher invokes
 * it like any other listener.
 */
#include "engine/base/EventListenerCustom.h"

#include "engine/base/EventCustom.h"

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    auto* listener = new EventListenerCustom();
    listener->init(eventName, std::move(callback));
    listener->autorelease();
    return listener;
}

bool EventListenerCustom::init(const std::string& eventName, std::function<void(EventCustom*)> callback) {
    onCustomEvent_ = std::move(callback);
    // This wrapper is non-empty even when the callback is empty, which is why checkAvailable is
    // overridden to test onCustomEvent_.
    return EventListener::init(Type::CUSTOM, eventName, [this](Event* event) {
        if (onCustomEvent_) {
            onCustomEvent_(static_cast<EventCustom*>(event));
        }
    });
}

}  // namespace engine
