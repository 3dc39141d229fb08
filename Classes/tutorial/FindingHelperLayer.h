// The matchmaking guide over FindingScene: the seconds counter of the search, the back button,
// then a staged match (a made-up opponent, the host's own found-match animation with its coin
// flight and pot) to explain the stake, and a last card that offers the scripted duel.
//
// The guide never asks the server for anything: the host runs its search animation without a
// request while the guide shows, its time-out is off, and the staged match only writes the
// opponent's record, which the next real match overwrites.
//
// Where the ends lead:
// - the last card's continue button ("moretutbtn"): "HELP_FIND" false, flushed, the forced
//   replay cleared, and the scripted duel with its own guide;
// - the close button ("closebtn") on any step, and the back key: "HELP_FIND" false, flushed,
//   the forced replay cleared, and the home screen (from where the duel button now searches).
#pragma once

#include "tutorial/HelperLayer.h"

class FindingScene;

class FindingHelperLayer : public HelperLayer {
public:
    enum Step : int8_t { START, TIME, BACK, COIN, END, END_FIND, END_MORE_TUT };

    // The staged opponent.
    static constexpr char STAGED_NAME_KEY[] = "TUTORIAL_FINDING_OPPONENT_NAME";
    static constexpr int STAGED_COIN = 2015;
    static constexpr int STAGED_LEVEL = 7;

    static FindingHelperLayer* create(FindingScene* host);

    bool init() override;

protected:
    FindingHelperLayer() = default;

    void showStep(int8_t step) override;
    // The last card waits for one of its buttons, not for a tap anywhere.
    int8_t nextStep(int8_t step) const override;

private:
    void __showStartGuide();
    void __showTimeGuide();
    void __showBackGuide();
    void __showCoinGuide();
    void __showEndGuide();
    void __showEndFindGuide();
    void __showEndMoreTutGuide();

    FindingScene* host() const;
    // The search counter's place: the ring's laid-out size around its centre (the ring itself
    // pulses in scale, so its own bounds would make the window jump).
    engine::Rect timeArea() const;

    engine::Node* _timeNode = nullptr;
    engine::Node* _backNode = nullptr;
    engine::Node* _coinNode = nullptr;
    engine::Node* _endNode = nullptr;
    engine::Node* _closeButton = nullptr;
    engine::Node* _moreButton = nullptr;
    engine::Sprite* _window = nullptr;
};
