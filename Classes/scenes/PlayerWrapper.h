// The widgets of one player's side on the duel and result screens. A plain record: the widgets
// belong to the layout, so the wrapper only points at them (any may be null on a screen that
// does not use it).
#pragma once

#include <cstddef>
#include <string>

#include "engine/base/Types.h"

namespace engine {
class Node;
class Sprite;
namespace ui {
class ImageView;
class LoadingBar;
class Text;
class TextBMFont;
class Layout;
}  // namespace ui
}  // namespace engine

class PlayerWrapper {
public:
    // How long a chat message or emoticon shows: fade in, hold, fade out.
    static constexpr float CHAT_FADE_IN = 0.3f;
    static constexpr float CHAT_HOLD = 2.0f;
    static constexpr float CHAT_FADE_OUT = 0.2f;
    // A longer phrase (only another client could send one) is cut here, at a character's end,
    // and ends in "...", so it stays inside the bubble.
    static constexpr size_t CHAT_MAX_BYTES = 120;

    // The answered icon: "ic_true2.png" when right, else "ic_false2.png".
    void answered(bool right);
    // An emoticon code (a key of UserData's emoticon map) shows as its picture, any other text
    // in the speech bubble; either replaces what this side shows.
    void showChat(std::string text);

    engine::Node* playerNode = nullptr;
    engine::Node* pointPanel = nullptr;
    engine::Node* chatBubble = nullptr;
    engine::ui::Text* chatText = nullptr;
    engine::ui::LoadingBar* pointBar = nullptr;
    engine::ui::TextBMFont* pointLabel = nullptr;
    engine::ui::Layout* flashPanel = nullptr;
    engine::Sprite* answeredIcon = nullptr;
    engine::Sprite* thinkingSprite = nullptr;
    engine::Sprite* emoticonSprite = nullptr;
    engine::Node* avatar = nullptr;
    engine::ui::Text* nameLabel = nullptr;
    engine::Vec2 homePosition;
};
