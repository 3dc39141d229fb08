/*
 * Keeps listeners in maps guarded by one mutex and delivers events from a snapshot, so callbacks
 * run with the mutex free. Adding a listener retains it and links it under its id; dispatching
 * copies the matching entries with extra references, orders them and enters each gate before the
 * call. Removal takes two steps: unlink under the mutex, then, with it released, retire the gates
 * and drop the references. A listener still waiting in another thread's snapshot therefore stays
 * allocated, but its retired gate turns the call away.
 */
#include "engine/base/EventDispatcher.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/CallbackGate.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

void collectSubtree(Node* node, std::vector<Node*>& out) {
    out.push_back(node);
    for (Node* child : node->getChildren()) {
        collectSubtree(child, out);
    }
}

std::vector<Node*> targets(Node* target, bool recursive) {
    std::vector<Node*> nodes;
    if (recursive) {
        collectSubtree(target, nodes);
    } else {
        nodes.push_back(target);
    }
    return nodes;
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

// Goes through the normal removal path, so outside a callback it waits for listener calls still
// running on other threads before the maps are destroyed.
EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

bool EventDispatcher::addListener(EventListener* listener, Node* node, int fixedPriority) {
    if (!listener || !listener->checkAvailable()) {
        log("EventDispatcher: refused a listener without a callback");
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested under the mutex, so when two threads add the same listener, one links it and the
    // other is refused.
    if (listener->registered_.load()) {
        log("EventDispatcher: listener for \"%s\" is already registered", listener->getListenerID().c_str());
        return false;
    }
    listener->retain();
    listener->node_ = node;
    listener->fixedPriority_ = node ? 0 : fixedPriority;
    listener->order_ = nextOrder_++;
    // A retired gate never opens again, so each registration gets a new one. A snapshot taken
    // before a removal keeps the old gate and stays refused even if the listener is added again.
    listener->gate_ = std::make_shared<CallbackGate>();
    listener->registered_.store(true);
    if (node) {
        nodeListeners_[listener->getListenerID()].push_back(listener);
        listenersByNode_[node].push_back(listener);
    } else {
        auto& list = fixedListeners_[listener->getListenerID()];
        // upper_bound finds the first larger priority, which puts a newcomer behind its equals:
        // adding 1 to a list of 1, 1, 3 inserts at index 2, before the 3.
        auto position = std::upper_bound(list.begin(), list.end(), fixedPriority,
                                         [](int priority, const EventListener* l) { return priority < l->fixedPriority_; });
        list.insert(position, listener);
    }
    return true;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    addListener(listener, nullptr, fixedPriority);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!node) {
        log("EventDispatcher: refused a node-bound listener without a node");
        return;
    }
    // A node that is not on display yet (or is paused) keeps its listeners quiet until it runs.
    listener->paused_.store(!node->isRunning() || node->isPaused());
    addListener(listener, node, 0);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    // Not autoreleased: the caller may be on a thread other than the one that drains the pool.
    auto* listener = new EventListenerCustom();
    listener->init(eventName, std::move(callback));
    const bool added = addListener(listener, nullptr, 1);
    // Gives up the creator's reference. A registered listener lives on through the one taken in
    // addListener, so the returned pointer is borrowed and is good only until the listener is
    // removed.
    listener->release();
    return added ? listener : nullptr;
}

// Needs mutex_ held. The registered_ flag makes a second removal do nothing, so the dispatcher's
// single reference is handed to `removed` once and released once.
void EventDispatcher::unlinkLocked(EventListener* listener, std::vector<Entry>& removed) {
    if (!listener->registered_.load()) {
        return;
    }
    listener->registered_.store(false);
    const std::string& id = listener->getListenerID();
    auto eraseFrom = [listener](auto& map, const auto& key) {
        auto it = map.find(key);
        if (it == map.end()) {
            return;
        }
        std::erase(it->second, listener);
        // Dropping empty lists keeps the maps from growing with dead ids and nodes, and lets
        // hasEventListener test for the key alone.
        if (it->second.empty()) {
            map.erase(it);
        }
    };
    if (listener->node_) {
        eraseFrom(nodeListeners_, id);
        eraseFrom(listenersByNode_, listener->node_);
    } else {
        eraseFrom(fixedListeners_, id);
    }
    removed.push_back({listener, listener->gate_});
}

// Must run without mutex_: retire() may wait for a callback that itself needs the mutex to add,
// remove or dispatch, and neither would get any further. Every gate is retired before the first
// release, because a release can destroy a listener together with whatever its callback holds.
void EventDispatcher::finishRemoval(std::vector<Entry>& removed) {
    for (Entry& entry : removed) {
        entry.gate->retire();
    }
    for (Entry& entry : removed) {
        entry.listener->release();
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) {
        return;
    }
    std::vector<Entry> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unlinkLocked(listener, removed);
    }
    finishRemoval(removed);
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<Entry> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto* map : {&fixedListeners_, &nodeListeners_}) {
            auto it = map->find(eventName);
            if (it != map->end()) {
                // Works on a copy because unlinkLocked erases from this same vector and, with the
                // last listener, removes the map entry that owns it.
                const std::vector<EventListener*> listeners = it->second;
                for (EventListener* listener : listeners) {
                    unlinkLocked(listener, removed);
                }
            }
        }
    }
    finishRemoval(removed);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) {
        return;
    }
    // The nodes are gathered before locking; after that they serve only as lookup keys for
    // listenersByNode_.
    const std::vector<Node*> nodes = targets(target, recursive);
    std::vector<Entry> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Node* node : nodes) {
            auto it = listenersByNode_.find(node);
            if (it != listenersByNode_.end()) {
                const std::vector<EventListener*> listeners = it->second;
                for (EventListener* listener : listeners) {
                    unlinkLocked(listener, removed);
                }
            }
        }
    }
    finishRemoval(removed);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<Entry> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both maps are flattened first, since unlinking erases entries from the maps being
        // walked.
        std::vector<EventListener*> all;
        for (auto* map : {&fixedListeners_, &nodeListeners_}) {
            for (auto& [id, listeners] : *map) {
                all.insert(all.end(), listeners.begin(), listeners.end());
            }
        }
        for (EventListener* listener : all) {
            unlinkLocked(listener, removed);
        }
    }
    finishRemoval(removed);
}

// Sets a plain flag on the listeners bound to these nodes; fixed-priority ones are not in
// listenersByNode_ and stay as they are. Pauses are not counted, so one resume undoes several.
void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused) {
    if (!target) {
        return;
    }
    const std::vector<Node*> nodes = targets(target, recursive);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Node* node : nodes) {
        auto it = listenersByNode_.find(node);
        if (it != listenersByNode_.end()) {
            for (EventListener* listener : it->second) {
                listener->paused_.store(paused);
            }
        }
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, false);
}

// Returns the listeners in calling order, each with an extra reference that the caller must
// release. The flags are not looked at here, so paused and disabled listeners are included.
std::vector<EventDispatcher::Entry> EventDispatcher::snapshot(const std::string& listenerID) {
    std::vector<Entry> before, nodeBound, after;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = fixedListeners_.find(listenerID); it != fixedListeners_.end()) {
            for (EventListener* listener : it->second) {
                listener->retain();
                (listener->fixedPriority_ < 0 ? before : after).push_back({listener, listener->gate_});
            }
        }
        if (auto it = nodeListeners_.find(listenerID); it != nodeListeners_.end()) {
            for (EventListener* listener : it->second) {
                listener->retain();
                nodeBound.push_back({listener, listener->gate_});
            }
        }
    }
    Director& director = Director::shared();
    if (nodeBound.size() > 1 && director.isMainThread()) {
        // Topmost first: the reverse of drawing order. Nodes outside the drawn tree keep the
        // order they were added, after the drawn ones.
        std::vector<Node*> drawn;
        if (Scene* scene = director.getRunningScene()) {
            scene->collectDrawOrder(drawn);
        }
        // The overlay is appended after the scene, so its nodes count as drawn later and their
        // listeners come first.
        if (Node* overlay = director.getNotificationNode()) {
            overlay->collectDrawOrder(drawn);
        }
        std::unordered_map<Node*, size_t> rank;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Later drawn means a smaller rank: of three nodes the first gets 3 and the last gets
            // 1, so an ascending sort starts with the topmost.
            rank[drawn[i]] = drawn.size() - i;
        }
        auto rankOf = [&rank](const Entry& e) {
            auto it = rank.find(e.listener->getAssociatedNode());
            return it == rank.end() ? SIZE_MAX : it->second;
        };
        std::stable_sort(nodeBound.begin(), nodeBound.end(),
                         [&](const Entry& x, const Entry& y) { return rankOf(x) < rankOf(y); });
    }
    // Joins the three groups: priorities -5, 0 and 2 with one node-bound listener run as -5,
    // node-bound, 0, 2.
    before.insert(before.end(), nodeBound.begin(), nodeBound.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

void EventDispatcher::forEachListener(const std::string& listenerID, const std::function<bool(EventListener*)>& visit) {
    std::vector<Entry> entries = snapshot(listenerID);
    size_t i = 0;
    for (; i < entries.size(); ++i) {
        EventListener* listener = entries[i].listener;
        // Read when the listener's turn comes, so one that an earlier callback has just paused or
        // disabled is skipped in this same pass.
        if (!listener->isEnabled() || listener->isPaused()) {
            continue;
        }
        if (!entries[i].gate->enter()) {
            continue;  // removed since the snapshot
        }
        // A listener may remove itself here: being inside a gate, retire() returns without
        // waiting, and the snapshot's reference keeps the object alive until the loop is over.
        const bool stop = visit(listener);
        entries[i].gate->leave();
        if (stop) {
            break;
        }
    }
    // Covers the whole snapshot, including entries skipped or left unvisited after a stop, because
    // each of them was retained.
    for (Entry& entry : entries) {
        entry.listener->release();
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) {
        return;
    }
    forEachListener(event->getListenerID(), [event](EventListener* listener) {
        event->setCurrentTarget(listener->getAssociatedNode());
        listener->invoke(event);
        return event->isStopped();
    });
    event->setCurrentTarget(nullptr);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives in this stack frame, so listeners must not keep the pointer after they
    // return.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

bool EventDispatcher::hasEventListener(const std::string& listenerID) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fixedListeners_.count(listenerID) != 0 || nodeListeners_.count(listenerID) != 0;
}

}  // namespace engine
