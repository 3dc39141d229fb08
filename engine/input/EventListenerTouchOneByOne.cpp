#include "engine/input/EventListenerTouchOneByOne.h"

namespace engine {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__touch_one_by_one";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    // Touches are delivered phase by phase by the input dispatcher, not through invoke().
    listener->init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, [](Event*) {});
    listener->autorelease();
    return listener;
}

}  // namespace engine
