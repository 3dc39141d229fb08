// The screen of both offline games, practice and the day's mission: a question with four answer
// buttons, the 10-second answer clock, the game clock with its bar, the score and the strip of
// milestones that shows the last five results. It runs one small state machine polled every
// frame; its controller (PracticeController or MissionController) decides where questions come
// from and how answers are judged. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "scenes/BaseScene.h"

namespace engine {
class Scene;
class Sprite;
namespace ui {
class Button;
class LoadingBar;
class Text;
class TextBMFont;
class Widget;
}  // namespace ui
}  // namespace engine

class IController;

class OfflinePlayScene : public BaseScene {
public:
    enum GameState : int8_t {
        NONE = 0,
        INIT = 1,
        COMPLETE_INIT = 2,
        PREPARE_START = 3,
        START = 4,
        STARTED = 5,
        CONTINOUS = 6,
        CONTINOUSED = 7,
        SHOW_QUESTION = 8,
        SHOWED_QUESTION = 9,
        COMPLETE_SHOW_QUESTION = 10,
        RIGHT_ANSWER = 11,
        RIGHTED_ANSWER = 12,
        WRONG_ANSWER = 13,
        WRONGED_ANSWER = 14,
        TIME_OUT = 15,
        TIMEED_OUT = 16,
        GAME_OVER = 17,
        GAME_OVERED = 18,
    };

    static constexpr const char* LAYOUT = "offlineplay.csb";
    static constexpr int MILESTONE_COUNT = 6;
    static constexpr int SHOWN_MILESTONES = 5;
    static constexpr int TUTORIAL_Z_ORDER = 100;

    // A scene named `screenName` holding a new screen that owns `controller` from here on.
    static engine::Scene* createScene(IController* controller, const char* screenName);
    static const char* getStateDescription(int8_t state);
    // "0" + minutes + ":" + two-digit seconds: 90 → "01:30", 600 → "010:00".
    static std::string formatPlayTime(int seconds);

    ~OfflinePlayScene() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void pauseToBackground() override;
    void resumeFromBackground() override;

    void changeGameState(GameState state);
    // The result dialog's paid replay.
    void continuePlay();
    // Rebuilds the question on screen and restarts the clocks (pause dialog, mission rejoin).
    void resumeGame();
    // The server refused an answer: the question on screen takes another one, its clock running.
    void reopenAnswers();
    // A mission rejoin: the server's game clock and question number.
    void restoreFromServer(int gameSecondsLeft, int questionNumber);

    GameState getGameState() const { return gameState; }
    IController* getController() const { return controller; }
    int getQuestionNumber() const { return questionNumber; }
    int getGameTimeLeft() const { return gameTimeLeft; }
    bool isPractice() const;
    bool isAnswerClockRunning() const;
    bool isGameClockRunning() const;
    const std::vector<engine::ui::Button*>& getAnswerButtons() const { return answerButtons; }
    const std::vector<engine::Sprite*>& getMilestones() const { return milestones; }
    engine::ui::TextBMFont* getAnswerClockLabel() const { return answerClockLabel; }
    engine::ui::TextBMFont* getGameClockLabel() const { return gameClockLabel; }
    engine::ui::TextBMFont* getScoreLabel() const { return scoreLabel; }
    engine::ui::LoadingBar* getGameTimeBar() const { return gameTimeBar; }
    engine::ui::Text* getQuestionLabel() const { return questionLabel; }

    // The answer buttons' handlers.
    void __clickedAnswerButton(engine::ui::Button* button);
    // Offered to the tutorial: starts both one-second clocks.
    void __restoreWhenResume();
    void __clearWhenPause();

private:
    // The first practice game's guide starts the clocks and the time bar when it ends.
    friend class OfflinePlayHelperLayer;

    OfflinePlayScene() = default;
    bool initWithController(IController* controller);
    bool __loadLayout();

    void __updateState(float dt);
    void __answerTick(float dt);
    void __totalTimeTick(float dt);
    void __updatePlayTimeBar(float dt);
    void __schedulePlayTimeBar();
    void __startAnswerTimer();
    void __stopAnswerTimer();
    void __resumePlayTimer();
    void __pausePlayTimer();
    void __scheduleUpdateState();

    void __startTimeline();
    void __showStartState();
    void __showQuestionState();
    void __showQuestionContent();
    void __showRightAnswerState();
    void __showWrongAnswerState();
    void __showTimeoutState();
    void __showContinousState();
    void __showGameOverState();
    void __updateTimeline(bool correct, float delay);
    void __lockAnswers();
    void __fillAnswerButtons();
    void __markRight(engine::ui::Button* button, float wait, float stay);
    void __fadeOthers(engine::ui::Button* keep, float wait);
    void __shakeAndFlash();
    void __resetMilestone(engine::Sprite* milestone);
    void __setMilestoneResult(engine::Sprite* milestone, bool correct);
    std::string __formatPlayTime() const;
    engine::ui::Button* __buttonShowing(const std::string& answer) const;

    std::vector<engine::ui::Button*> answerButtons;
    std::vector<engine::Sprite*> milestones;
    std::vector<float> milestoneX;
    std::vector<engine::Sprite*> loadedMilestones;  // left to right as loaded
    engine::ui::Text* questionLabel = nullptr;
    engine::ui::TextBMFont* answerClockLabel = nullptr;
    engine::ui::TextBMFont* gameClockLabel = nullptr;
    engine::Node* timelinePanel = nullptr;
    engine::Node* scorePanel = nullptr;
    engine::ui::TextBMFont* scoreLabel = nullptr;
    engine::ui::Text* titleLabel = nullptr;
    engine::Node* topPanel = nullptr;
    engine::Node* questionPanel = nullptr;
    engine::Node* timelineStart = nullptr;
    engine::Node* timelineEnd = nullptr;
    engine::Node* timelineBar = nullptr;
    engine::ui::LoadingBar* gameTimeBar = nullptr;
    engine::Node* flashPanel = nullptr;
    engine::Size answerButtonSize;
    engine::Size timelineBarSize;
    engine::Vec2 topPanelPosition;

    int gameTimeLeft = 0;
    int questionNumber = 0;
    engine::ui::Button* clickedButton = nullptr;
    GameState gameState = NONE;
    float prepareElapsed = 0.f;
    std::string gameClockText;
    IController* controller = nullptr;
};
