// An event identified by a name, carrying an optional pointer chosen by the sender.
// The sender keeps what the pointer refers to alive until the dispatch returns.
#pragma once

#include <string>

#include "engine/base/Event.h"

namespace engine {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& name) : Event(Type::CUSTOM), eventName_(name) {}

    const std::string& getEventName() const { return eventName_; }
    std::string getListenerID() const override { return eventName_; }

    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

private:
    std::string eventName_;
    void* userData_ = nullptr;
};

}  // namespace engine
