// The home screen's first-run guide: lights the seven menu buttons one after another (duel,
// practice, mission, share, video, ranking, invite), each with its text in a bubble beside it,
// a tap moving on. The skip button jumps to the end; the end stores "help_user" false, so the
// home screen shows the guide only until it has been seen once (the guide dialog replays it).
#pragma once

#include "tutorial/HelperLayer.h"

namespace engine::ui {
class Button;
}

class HomeHelperLayer : public HelperLayer {
public:
    static constexpr const char* LAYOUT = "hometut.csb";
    static constexpr const char* STENCIL_FRAME = "guide_window.png";

    enum Step : int8_t { START, CHALLENGE, PRACTICE, ACCOUNT, SHARE, VIDEO, RANKING, INVITE, END };

    // A new guide for the home screen `host` (the screen layer holding the menu buttons); null
    // when its layout is missing.
    static HomeHelperLayer* create(engine::Node* host);

    bool init() override;

    engine::ui::Button* getSkipButton() const { return _skipButton; }
    // The step node of a step (null for the start and end steps).
    engine::Node* stepNode(int8_t step) const;

protected:
    void showStep(int8_t step) override;

private:
    void __showStartGuide();
    void __showChallengeGuide();
    void __showPracticeGuide();
    void __showAccountGuide();
    void __showShareGuide();
    void __showVideoGuide();
    void __showRankingGuide();
    void __showInviteGuide();
    void __showEndGuide();

    // The common pattern of a button's step: hide the last text, light the step's button and
    // show the step's text.
    void __explain(int8_t step);
    // The home screen's button of that name.
    engine::Node* __control(const char* button) const;

    engine::Node* _nodes[END + 1] = {};
    engine::Sprite* _window = nullptr;
    engine::Node* _ring = nullptr;
    engine::ui::Button* _skipButton = nullptr;
};
