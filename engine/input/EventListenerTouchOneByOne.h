// A touch listener that takes touches one at a time. onTouchBegan decides: returning true
// claims the touch, so this listener alone gets its moved, ended and cancelled phases; with
// swallowing on, a claimed touch also never reaches the listeners below.
#pragma once

#include "engine/base/EventListener.h"

#include <functional>

namespace engine {

class Touch;
class Event;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    // Autoreleased; register it with the event dispatcher bound to a node.
    static EventListenerTouchOneByOne* create();

    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne() = default;

private:
    bool swallow_ = false;
};

}  // namespace engine
