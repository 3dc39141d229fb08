/*
 * Sends every named application event through one shared custom event, with the name travelling as
 * its payload.
 */
#include "data/EventCenter.h"

#include "engine/base/EventDispatcher.h"
#include "engine/scene/Director.h"

EventCenter* EventCenter::shared() {
    static EventCenter* instance = new EventCenter();
    return instance;
}

void EventCenter::dispatchEvent(const std::string& name) {
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(EVENT_USER, const_cast<char*>(name.c_str()));
}
