/*
 * Turns backend events into touch and key events for listeners. handle converts the point and
 * picks the method; touchBegan offers a new touch to the listeners and stores it in active_ only
 * if one claims it. touchMoved and finish then work from that entry, so phases with an unknown id
 * are ignored. An entry owns one reference to the touch and one to each claimer, given back by
 * finish or reset.
 */
#include "engine/input/InputDispatcher.h"

#include "engine/backend/Backend.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/EventTouch.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace engine {

InputDispatcher& InputDispatcher::shared() {
    static InputDispatcher* instance = new InputDispatcher();
    return *instance;
}

EventDispatcher& InputDispatcher::dispatcher() const { return *Director::shared().getEventDispatcher(); }

// A null node counts as visible, since the loop then has nothing to check.
bool InputDispatcher::isVisibleOnScreen(const Node* node) {
    for (const Node* n = node; n != nullptr; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void InputDispatcher::touchBegan(int id, const Vec2& location) {
    if (active_.count(id) != 0) {
        // The backend lost an end; close the old touch so its claimers are not left pressed.
        log("Input: touch %d began twice, cancelling the first", id);
        touchCancelled(id);
    }
    ActiveTouch entry;
    entry.touch = new Touch(id, location);
    EventTouch event(EventTouch::EventCode::BEGAN);
    event.setTouches({entry.touch});
    // Returning true from the function ends the walk, and false goes on to the next listener.
    dispatcher().forEachListener(EventListenerTouchOneByOne::LISTENER_ID, [&](EventListener* base) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
        Node* node = listener->getAssociatedNode();
        if (node != nullptr && !isVisibleOnScreen(node)) return false;
        if (!listener->onTouchBegan) return false;
        event.setCurrentTarget(node);
        // A listener can stop the event without claiming the touch: the walk ends, but it gets no
        // later phases.
        if (!listener->onTouchBegan(entry.touch, &event)) return event.isStopped();
        // Keeps the listener alive until the touch finishes, even if it is unregistered meanwhile.
        listener->retain();
        entry.claimedBy.push_back(listener);
        return listener->isSwallowTouches() || event.isStopped();
    });
    if (entry.claimedBy.empty()) {
        entry.touch->release();
        return;
    }
    active_[id] = entry;
}

void InputDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    Touch* touch = it->second.touch;
    touch->moveTo(location);
    // A copy: a handler may end touches (and so change active_) while we walk the claimers.
    std::vector<EventListenerTouchOneByOne*> claimers = it->second.claimedBy;
    // If a handler ends this touch, finish gives back the entry's references; these extra ones
    // keep the touch and the remaining claimers alive until the loop is done.
    for (auto* listener : claimers) listener->retain();
    touch->retain();
    EventTouch event(EventTouch::EventCode::MOVED);
    event.setTouches({touch});
    for (auto* listener : claimers) {
        // Checked right before each call, because an earlier handler may have unregistered or
        // disabled this listener.
        if (listener->isRegistered() && listener->isEnabled() && listener->onTouchMoved) {
            event.setCurrentTarget(listener->getAssociatedNode());
            listener->onTouchMoved(touch, &event);
        }
        listener->release();
    }
    touch->release();
}

void InputDispatcher::touchEnded(int id, const Vec2& location) { finish(id, false, &location); }

void InputDispatcher::touchCancelled(int id) { finish(id, true, nullptr); }

// Shared end of a touch. A null location, as passed for a cancel, leaves the touch at its last
// point.
void InputDispatcher::finish(int id, bool cancelled, const Vec2* location) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    ActiveTouch entry = it->second;
    // Removed before any handler runs, so a handler that ends or cancels the same id finds nothing
    // and the references are not released twice. The copy above is needed because erasing destroys
    // the entry.
    active_.erase(it);
    if (location != nullptr) entry.touch->moveTo(*location);
    EventTouch event(cancelled ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED);
    event.setTouches({entry.touch});
    for (auto* listener : entry.claimedBy) {
        // A listener removed while the finger was down (its node went away) hears nothing more.
        const auto& handler = cancelled ? listener->onTouchCancelled : listener->onTouchEnded;
        // Unlike touchMoved, this does not ask isEnabled, so a listener disabled during the touch
        // still hears its end.
        if (listener->isRegistered() && handler) {
            event.setCurrentTarget(listener->getAssociatedNode());
            handler(entry.touch, &event);
        }
        listener->release();
    }
    entry.touch->release();
}

void InputDispatcher::cancelAllTouches() {
    // The ids are gathered first because each cancel erases from active_, which would break a loop
    // over the map. An id that a handler has finished meanwhile is ignored by finish.
    std::vector<int> ids;
    for (const auto& [id, entry] : active_) ids.push_back(id);
    for (int id : ids) touchCancelled(id);
}

void InputDispatcher::reset() {
    // Gives back the same references finish would, but calls no handler.
    for (auto& [id, entry] : active_) {
        for (auto* listener : entry.claimedBy) listener->release();
        entry.touch->release();
    }
    active_.clear();
}

void InputDispatcher::handle(const BackendEvent& event) {
    using Type = BackendEvent::Type;
    // Computed for every event type, though only the began, moved and ended touches use it.
    const Vec2 point = Director::shared().convertFramePointToDesign(Vec2(event.x, event.y));
    switch (event.type) {
        case Type::TOUCH_BEGAN:
            touchBegan(event.id, point);
            break;
        case Type::TOUCH_MOVED:
            touchMoved(event.id, point);
            break;
        case Type::TOUCH_ENDED:
            touchEnded(event.id, point);
            break;
        case Type::TOUCH_CANCELLED:
            touchCancelled(event.id);
            break;
        case Type::KEY_PRESSED:
            // The number is cast without a range check, so the backend must use the enum's own
            // values.
            keyPressed(static_cast<EventKeyboard::KeyCode>(event.keyCode));
            break;
        case Type::KEY_RELEASED:
            keyReleased(static_cast<EventKeyboard::KeyCode>(event.keyCode));
            break;
        case Type::ENTER_BACKGROUND:
            cancelAllTouches();
            break;
        default:
            break;
    }
}

void InputDispatcher::keyPressed(EventKeyboard::KeyCode key) {
    // The event lives on the stack, so a listener must not keep its pointer after the call.
    EventKeyboard event(key, true);
    dispatcher().dispatchEvent(&event);
}

void InputDispatcher::keyReleased(EventKeyboard::KeyCode key) {
    EventKeyboard event(key, false);
    dispatcher().dispatchEvent(&event);
}

// Sends both halves, so listeners that act on press and those that act on release each respond.
void InputDispatcher::backKey() {
    keyPressed(EventKeyboard::KeyCode::KEY_BACK);
    keyReleased(EventKeyboard::KeyCode::KEY_BACK);
}

}  // namespace engine
