// The screen of a running duel: the local player on the left, the opponent on the right, the
// title, the question, four answers and the question clock in the middle. It owns its
// controller and performs, once each, the entry actions of the states the controller sets; it
// decides no state itself, except that its clock locks the answers when it runs out.
//
// Main thread only, except _questionNumber and _remainingTime, which the controller's response
// handler also writes from the socket's receiving thread (hence atomic).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "scenes/BaseScene.h"

namespace engine {
class EventListenerCustom;
class Scene;
class Sprite;
namespace ui {
class Button;
class Layout;
class Text;
class TextBMFont;
class ImageView;
}  // namespace ui
}  // namespace engine

class AnswerButton;
class OnlineController;
class PlayerWrapper;

class OnlinePlayScene : public BaseScene {
public:
    // Switches to the home screen with a slide-in from the left; nothing (and a log line)
    // when no home screen is registered.
    static void showHome(float seconds);

    static constexpr int QUESTION_TIME = 10;

    // A scene container holding the screen; the screen owns the controller from here on.
    static engine::Scene* createScene(OnlineController* controller);

    ~OnlinePlayScene() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // Going to the background pauses the duel's clock; a completed reconnection lets the
    // controller ask the server where the duel stands.
    void pauseToBackground() override;
    void _receiveSocketReconnected(engine::Ref* sender) override;

    // Called by the controller.
    void __updateGameState(float dt);
    void __changeAnswerStateForRightPlayer(bool right);
    void __restoreWhenResume();
    void __clearWhenPause();
    // Offered to the duel's guide layer.
    void __reallyStartGame();
    void __animatePointBar();
    void __stopAnimatingPointBar();

    // The answer buttons' tap handler.
    void __clickedAnswerButton(engine::Ref* sender);

    OnlineController* getController() const { return _controller; }
    PlayerWrapper* getLeftPlayer() const { return _leftPlayer; }
    PlayerWrapper* getRightPlayer() const { return _rightPlayer; }
    const std::vector<AnswerButton*>& getAnswerButtons() const { return _answerButtons; }
    engine::ui::Text* getTitleText() const { return _titleText; }
    engine::ui::Text* getQuestionText() const { return _questionText; }
    engine::ui::TextBMFont* getTimerLabel() const { return _timerLabel; }
    engine::ui::Button* getChatButton() const { return _chatButton; }
    bool isClockRunning() const;
    int getRemainingTime() const { return _remainingTime; }
    int getQuestionNumber() const { return _questionNumber; }

    std::atomic<int> _questionNumber{1};
    std::atomic<int> _remainingTime{QUESTION_TIME};

private:
    OnlinePlayScene() = default;
    bool initWithController(OnlineController* controller);
    bool __loadLayout();

    void __changeToStartGame();
    void __changeToShowingQuestion();
    void __changeToAnswering();
    void __changeToTimeout();
    void __changeToAnswered();
    void __changeToRight();
    void __changeToWrong();
    void __changeToOverQuestionWithAnswered();
    void __changeToGameOver();
    void __animateRight();
    void __animateWrong();
    void __timerTick(float dt);
    void __updateQuestionTime();
    // Pings the server when it stays silent after the clock ran out (see STALL_SECONDS).
    void __watchForSilence();
    void __showPoints(PlayerWrapper* player, float points, float seconds);
    void __shake(engine::Node* node, float delay);
    void __flashRed(engine::ui::Layout* panel, uint8_t opacity, float seconds);
    void __openChat();
    bool __isDuel() const;

    engine::ui::Text* _titleText = nullptr;
    engine::ui::Text* _questionText = nullptr;
    std::vector<AnswerButton*> _answerButtons;  // retained
    engine::Node* _timerBackground = nullptr;
    engine::ui::TextBMFont* _timerLabel = nullptr;
    engine::Node* _backgroundImage = nullptr;
    engine::Node* _backgroundFilter = nullptr;
    engine::ui::Layout* _flashPanel = nullptr;
    engine::ui::Button* _chatButton = nullptr;
    PlayerWrapper* _leftPlayer = nullptr;
    PlayerWrapper* _rightPlayer = nullptr;
    int _questionTime = QUESTION_TIME;
    int _selectedAnswer = -1;
    OnlineController* _controller = nullptr;
};
