// The event handed to touch listeners, one per phase of a touch.
#pragma once

#include "engine/base/Event.h"
#include "engine/input/Touch.h"

#include <vector>

namespace engine {

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    explicit EventTouch(EventCode code) : Event(Type::TOUCH), code_(code) {}

    EventCode getEventCode() const { return code_; }
    const std::vector<Touch*>& getTouches() const { return touches_; }
    void setTouches(std::vector<Touch*> touches) { touches_ = std::move(touches); }

private:
    EventCode code_;
    std::vector<Touch*> touches_;
};

}  // namespace engine
