// Base of everything the event dispatcher delivers.
// Events are short-lived: the sender creates one (usually on the stack), dispatches it and
// drops it. A listener may stop the propagation to the listeners after it.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD, MOUSE, ACCELERATION, FOCUS, CUSTOM };

    explicit Event(Type type) : type_(type) {}

    Type getType() const { return type_; }
    // Listeners registered under this id receive the event (a custom event's id is its name).
    virtual std::string getListenerID() const;

    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the node-bound listener being called, null for fixed-priority listeners.
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* target) { currentTarget_ = target; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

}  // namespace engine
