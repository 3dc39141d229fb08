// Turns the backend's raw input (finger or mouse points in design coordinates, the back key)
// into engine events. A new touch goes to the touch listeners in reverse draw order (the node
// drawn on top first); listeners of hidden nodes, of paused nodes and of nodes that are not on
// screen are skipped, and a listener that claims the touch with swallowing on hides it from
// everything below. The later phases of a touch go only to the listeners that claimed it.
// Main thread only.
#pragma once

#include "engine/base/Types.h"
#include "engine/input/EventKeyboard.h"

#include <map>
#include <vector>

namespace engine {

struct BackendEvent;
class EventDispatcher;
class EventListenerTouchOneByOne;
class Node;
class Touch;

class InputDispatcher {
public:
    static InputDispatcher& shared();

    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id);
    // Cancels every touch in progress (the application went to the background).
    void cancelAllTouches();

    void keyPressed(EventKeyboard::KeyCode key);
    void keyReleased(EventKeyboard::KeyCode key);
    // A press and release of the back key.
    void backKey();

    // The backend's input events: touches in window pixels (y down) are turned into design
    // points through the director's screen geometry; key codes are EventKeyboard::KeyCode
    // values; going to the background cancels the touches in progress. Other events are ignored.
    // The application's run loop hands its events here (Application::setInputHandler).
    void handle(const BackendEvent& event);

    // Tests and a director reset: forget touches in progress without telling anyone.
    void reset();

    // True when the node and all its ancestors are visible.
    static bool isVisibleOnScreen(const Node* node);

private:
    struct ActiveTouch {
        Touch* touch = nullptr;
        std::vector<EventListenerTouchOneByOne*> claimedBy;  // retained
    };

    void finish(int id, bool cancelled, const Vec2* location);
    EventDispatcher& dispatcher() const;

    std::map<int, ActiveTouch> active_;
};

}  // namespace engine
