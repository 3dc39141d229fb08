// One answer of the duel screen: its button and the two marks (tag 0 the local player's choice,
// tag 1 the opponent's). The button's laid-out size is kept and restored after every picture
// change, so the frames' own sizes never resize the button.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

class AnswerButton : public engine::Ref {
public:
    static AnswerButton* create(engine::ui::Button* button, engine::Sprite* myMark, engine::Sprite* opponentMark);

    void showRight();
    void showWrong();
    void showLeftSprite(bool right);
    void showRightSprite(bool right);
    void reset();
    void lock();

    engine::ui::Button* getButton() const { return _button; }
    engine::Sprite* getMyMark() const { return _myMark; }
    engine::Sprite* getOpponentMark() const { return _opponentMark; }

private:
    AnswerButton() = default;
    void setLook(const char* frame);

    engine::ui::Button* _button = nullptr;
    engine::Sprite* _myMark = nullptr;
    engine::Sprite* _opponentMark = nullptr;
    engine::Size _size;
};
