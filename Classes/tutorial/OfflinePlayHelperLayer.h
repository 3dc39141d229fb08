// The first practice game's guide, over the offline play screen. The practice controller adds
// it when "help_offline" holds (a new player) or the guide dialog asked for it; the screen then
// stops after its intro ("Complete init") and leaves the game to the guide. The guide lights the
// game clock, the right-answer counter, the milestone strip and the question area in turn, has
// the controller bring up the first question without its clocks, and ends on a card with two
// buttons: continue hands the game on (clocks started, the guide removed), back goes home. The
// close button and the back key also go home; each of the three buttons clears "help_offline"
// and the guide dialog's request.
#pragma once

#include <cstdint>

#include "tutorial/HelperLayer.h"

class OfflinePlayScene;
class PracticeController;

namespace engine {
namespace ui {
class Button;
}
}  // namespace engine

class OfflinePlayHelperLayer : public HelperLayer {
public:
    enum Step : int8_t {
        START = 0,
        TOTAL_TIME = 1,
        RIGHT_ANSWERS = 2,
        INTRO = 3,
        QUESTION = 4,
        BUTTON_END = 5,
        END = 6,
    };

    static constexpr const char* LAYOUT = "offlinetut.csb";
    static constexpr const char* GUIDE_NODE = "Panel_6";

    // Autoreleased; null when the layout is missing or the screen is no practice game.
    static OfflinePlayHelperLayer* create(OfflinePlayScene* scene);

    // The windows open now (those folded away to nothing are not).
    int openWindowCount() const;

protected:
    void showStep(int8_t step) override;
    bool readyToStart() const override;
    void onBackKey() override;

private:
    OfflinePlayHelperLayer() = default;
    bool initWithScene(OfflinePlayScene* scene);

    void __showStartGuide();
    void __showTotalTimeGuide();
    void __showRightAnsGuide();
    void __showIntroGuide();
    void __showQuestionGuide();
    void __showButtonEndGuide();
    void __showEndGuide();

    // The three writes of every button: the flag, the store, the guide dialog's request.
    void __finishForGood();
    // Back, close and the back key: home, the game left.
    void __leaveToHome();
    void __continue();
    // The practice game goes on: both clocks, the time bar, the controller's own flow.
    void __handTheGameOn();

    engine::Node* __stepNode(int8_t step) const;

    OfflinePlayScene* _play = nullptr;
    PracticeController* _controller = nullptr;
    engine::Node* _totalTimeNode = nullptr;
    engine::Node* _rightAnsNode = nullptr;
    engine::Node* _introNode = nullptr;
    engine::Node* _questionNode = nullptr;
    engine::Node* _endNode = nullptr;
    engine::ui::Button* _backButton = nullptr;
    engine::ui::Button* _continueButton = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    // The window that travels from control to control, and the score's own.
    engine::Sprite* _window = nullptr;
    engine::Sprite* _scoreWindow = nullptr;
    // Set once the guide is on its way out (home or the game), so nothing acts twice.
    bool _leaving = false;
};
