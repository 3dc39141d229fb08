// The duel's guide over the scripted duel (OnlinePlayScene with a TutorialOnlineController):
// the two players, the point bars, the chat button, the rules, then one scripted question with
// its clock, and a last card.
//
// It starts once the controller has drawn its start display and gone idle. The question step
// plays the screen's "ready" banner, at whose end the controller shows its scripted question.
// The end step does nothing by itself: the guide, and with it the scripted duel, is left through
// "backtutbtn" or "closebtn" (at any time) or the back key, which all clear the forced replay,
// write "HELP_FIND" false, flush the store and go home.
#pragma once

#include "tutorial/HelperLayer.h"

class OnlinePlayScene;
class TutorialOnlineController;

class OnlinePlayHelperLayer : public HelperLayer {
public:
    enum Step : int8_t { START, BASIC1, BASIC2, BASIC3, CHAT, INTRO, QUESTION, END_TUT, END };

    // The question step's lit window, design points, in the middle of the screen.
    static constexpr float QUESTION_WINDOW_WIDTH = 340;
    static constexpr float QUESTION_WINDOW_HEIGHT = 500;

    static OnlinePlayHelperLayer* create(TutorialOnlineController* controller, OnlinePlayScene* scene);

    // Leaves the scripted duel for the home screen (the buttons and the back key).
    void leave();

    bool init() override;

protected:
    OnlinePlayHelperLayer() = default;

    void showStep(int8_t step) override;
    bool readyToStart() const override;
    void onBackKey() override;

private:
    void __showStartGuide();
    void __showBasicGuide(int8_t step);
    void __showChatGuide();
    void __showIntroGuide();
    void __showQuestionGuide();
    void __showEndTutGuide();
    void __showEndGuide();

    OnlinePlayScene* host() const;
    // The smallest rectangle around the controls (layer space), grown by `padding`.
    engine::Rect around(std::initializer_list<engine::Node*> controls, float padding) const;
    engine::Rect playerArea(bool left) const;
    engine::Node* stepNode(int8_t step) const;

    TutorialOnlineController* _controller = nullptr;
    engine::Node* _nodes[END + 1] = {};
    engine::Node* _closeButton = nullptr;
    engine::Sprite* _window = nullptr;
    engine::Sprite* _secondWindow = nullptr;
    bool _leaving = false;
};
