// Delivers events to listeners by listener id (a custom event's name).
// Order of one dispatch: fixed priorities below 0 (lowest first), then node-bound listeners
// (the node drawn on top first), then fixed priorities from 0 up; equal priorities run in the
// order they were added. Any thread may dispatch, add and remove at the same time. No lock is
// held while a listener runs, so a listener may dispatch, add or remove. A listener added during
// a dispatch first runs in the next one; a removed listener is never called after its removal,
// and removeEventListener (outside a callback) returns only when calls of it on other threads
// have finished. Node-bound listeners are ordered by the scene graph only when the dispatch runs
// on the main thread; other threads take them in the order they were added.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventListener.h"
#include "engine/base/EventListenerCustom.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The dispatcher retains the listener until it is removed. A listener is registered once.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Bound to the node: paused while the node is not running or is paused, removed with it.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // A custom-event listener with fixed priority 1, owned by the dispatcher.
    EventListenerCustom* addCustomEventListener(const std::string& eventName, std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeCustomEventListeners(const std::string& eventName);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Calls `visit` for each listener of the id that would receive an event now, in dispatch
    // order, until it returns true. Input dispatchers (touch, keys) build on this.
    void forEachListener(const std::string& listenerID, const std::function<bool(EventListener*)>& visit);

    bool hasEventListener(const std::string& listenerID) const;

private:
    struct Entry {
        EventListener* listener;
        std::shared_ptr<CallbackGate> gate;
    };

    bool addListener(EventListener* listener, Node* node, int fixedPriority);
    std::vector<Entry> snapshot(const std::string& listenerID);
    // Unlinks under the lock; the caller retires the gates and releases, outside the lock.
    void unlinkLocked(EventListener* listener, std::vector<Entry>& removed);
    void finishRemoval(std::vector<Entry>& removed);
    void setPausedForTarget(Node* target, bool recursive, bool paused);

    mutable std::mutex mutex_;
    // Per listener id: fixed-priority listeners sorted by (priority, order added), and
    // node-bound listeners in the order added.
    std::unordered_map<std::string, std::vector<EventListener*>> fixedListeners_;
    std::unordered_map<std::string, std::vector<EventListener*>> nodeListeners_;
    std::unordered_map<Node*, std::vector<EventListener*>> listenersByNode_;
    unsigned long long nextOrder_ = 1;
};

}  // namespace engine
