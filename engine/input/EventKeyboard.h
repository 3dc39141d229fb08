// A key press or release. Only the keys the game reacts to have codes of their own; Escape and
// Backspace on the desktop arrive as the back key.
#pragma once

#include "engine/base/Event.h"

namespace engine {

class EventKeyboard : public Event {
public:
    enum class KeyCode { KEY_NONE, KEY_BACK, KEY_MENU, KEY_ENTER };

    EventKeyboard(KeyCode key, bool pressed) : Event(Type::KEYBOARD), key_(key), pressed_(pressed) {}

    std::string getListenerID() const override;
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode key_;
    bool pressed_;
};

}  // namespace engine
