// Listener for the custom events of one name.
#pragma once

#include <functional>
#include <string>

#include "engine/base/EventListener.h"

namespace engine {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    // Autoreleased; the dispatcher retains it when it is added.
    static EventListenerCustom* create(const std::string& eventName, std::function<void(EventCustom*)> callback);

    bool checkAvailable() const override { return static_cast<bool>(onCustomEvent_); }

protected:
    friend class EventDispatcher;
    EventListenerCustom() = default;
    bool init(const std::string& eventName, std::function<void(EventCustom*)> callback);

private:
    std::function<void(EventCustom*)> onCustomEvent_;
};

}  // namespace engine
