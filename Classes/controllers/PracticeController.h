// Offline practice: questions from the downloaded database at the grade that follows the
// player's answers (helper::LevelHelper), judged on the device, for the 90-second game clock.
#pragma once

#include "controllers/IController.h"

class PracticeController : public IController {
public:
    // Not autoreleased: the screen that gets it owns it.
    static PracticeController* create();

    void initialize() override;
    void clickedAnswerButton(const std::string& answerText, int remainingSeconds) override;
    void excuteQuestionTimeout() override;
    void excuteShowQuestionState() override;
    void excuteStartGame() override;
    void excuteCancelGame() override;
    void excuteWhenResume() override;
    bool shouldChangeToPrepareStartState() override;
    bool shouldChangeToStartState() override;
    bool shouldResumeTimer() override;
    std::string timeoutAnswer() const override;

    // The first-run tutorial drives the first question; it clears this when it ends.
    bool showTutorial = false;

private:
    PracticeController() = default;
};
