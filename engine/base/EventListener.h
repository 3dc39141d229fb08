// Base of the listeners the event dispatcher calls.
// A listener is registered once, either with a fixed priority or bound to a node (scene-graph
// priority). The dispatcher retains it while registered. Flags may be read from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class CallbackGate;
class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type { UNKNOWN, TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, MOUSE, ACCELERATION, FOCUS, CUSTOM };
    using ListenerID = std::string;

    ~EventListener() override;

    // False when the listener cannot be registered (no callback, for instance).
    virtual bool checkAvailable() const { return static_cast<bool>(onEvent_); }

    // A disabled listener stays registered but is skipped.
    void setEnabled(bool enabled) { enabled_.store(enabled); }
    bool isEnabled() const { return enabled_.load(); }
    bool isPaused() const { return paused_.load(); }
    bool isRegistered() const { return registered_.load(); }

    Type getType() const { return type_; }
    const ListenerID& getListenerID() const { return listenerID_; }
    // Null for fixed-priority listeners.
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

    // Calls the callback; the dispatcher has already checked the flags.
    void invoke(Event* event) { onEvent_(event); }

protected:
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback);

    std::function<void(Event*)> onEvent_;

private:
    friend class EventDispatcher;

    Type type_ = Type::UNKNOWN;
    ListenerID listenerID_;
    std::atomic<bool> enabled_{true};
    std::atomic<bool> paused_{false};
    std::atomic<bool> registered_{false};
    // Set while registered, under the dispatcher's lock.
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long long order_ = 0;
    std::shared_ptr<CallbackGate> gate_;
};

}  // namespace engine
