/*
 * Switches one answer between its neutral, right, wrong and locked looks by swapping the button's
 * frame, showing or hiding two marks and fading the button. create wraps widgets that already
 * exist, setLook is the shared step behind the frame changes, and reset takes back what the show
 * methods and lock did, so the same object can be used again.
 */
#include "scenes/AnswerButton.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

constexpr char FRAME_NEUTRAL[] = "btn_cauhoi.png";
constexpr char FRAME_RIGHT[] = "btn_dung.png";
constexpr char FRAME_WRONG[] = "btn_sai.png";
constexpr char MARK_RIGHT[] = "ic_dung.png";
constexpr char MARK_WRONG[] = "ic_sai.png";
constexpr uint8_t LOCKED_OPACITY = 150;
constexpr float LOCK_FADE = 0.1f;
// The title wraps inside the button, clear of the two marks at its ends.
constexpr float TITLE_SIDE_MARGIN = 36.0f;
constexpr float TITLE_VERTICAL_MARGIN = 6.0f;

}  // namespace

AnswerButton* AnswerButton::create(engine::ui::Button* button, engine::Sprite* myMark, engine::Sprite* opponentMark) {
    auto* answer = new AnswerButton();
    // The three widgets are held as plain pointers without a retain, so they must outlive the use
    // of this object. The marks may be null, the button may not.
    answer->_button = button;
    answer->_myMark = myMark;
    answer->_opponentMark = opponentMark;
    answer->_size = button->getContentSize();
    if (auto* title = button->getTitleRenderer()) {
        // The margin counts on both sides: a 400 by 80 button leaves the title 328 by 68.
        title->setTextAreaSize(engine::Size(answer->_size.width - 2 * TITLE_SIDE_MARGIN,
                                            answer->_size.height - 2 * TITLE_VERTICAL_MARGIN));
    }
    answer->autorelease();
    return answer;
}

void AnswerButton::setLook(const char* frame) {
    _button->loadTextureNormal(frame, engine::ui::TextureResType::PLIST);
    _button->setContentSize(_size);
}

void AnswerButton::showRight() {
    setLook(FRAME_RIGHT);
}

void AnswerButton::showWrong() {
    setLook(FRAME_WRONG);
}

void AnswerButton::showLeftSprite(bool right) {
    if (_myMark) {
        _myMark->setSpriteFrame(right ? MARK_RIGHT : MARK_WRONG);
        _myMark->setVisible(true);
    }
}

void AnswerButton::showRightSprite(bool right) {
    if (_opponentMark) {
        _opponentMark->setSpriteFrame(right ? MARK_RIGHT : MARK_WRONG);
        _opponentMark->setVisible(true);
    }
}

void AnswerButton::reset() {
    // Stops a fade that lock may have left running; otherwise it would go on changing the opacity
    // after the 255 set below.
    _button->stopAllActions();
    setLook(FRAME_NEUTRAL);
    if (_myMark) {
        _myMark->setVisible(false);
    }
    if (_opponentMark) {
        _opponentMark->setVisible(false);
    }
    _button->setOpacity(255);
    _button->setTouchEnabled(true);
}

void AnswerButton::lock() {
    _button->setTouchEnabled(false);
    _button->runAction(engine::FadeTo::create(LOCK_FADE, LOCKED_OPACITY));
}
