// The day's mission: the server sends each question and judges each answer in the message
// that brings the next question; the mission ends when the server says so (its time limit).
//
// Threads: __receiveResponse runs on the socket's receiving thread and only fills the mailbox
// (the pending question, the two answer texts and responseState) under the mailbox mutex;
// __update, every 0.1 s on the main thread, turns a changed responseState into the screen's
// state. A state is acted upon only when it differs from the last one acted upon.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "controllers/IController.h"

namespace engine {
class EventListenerCustom;
}
namespace msocket {
class IResponse;
class ReconnectionResponse;
}  // namespace msocket

class MissionController : public IController {
public:
    // What the last server message asks the screen to do.
    enum ResponseState : int8_t { NOTHING = 0, SHOW_PENDING = 1, JUDGE = 2, END_GAME = 3 };

    static constexpr float UPDATE_INTERVAL = 0.1f;
    static constexpr int RESPONSE_LISTENER_PRIORITY = 1;

    // Not autoreleased: the screen that gets it owns it.
    static MissionController* create();
    ~MissionController() override;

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

    // The response event's handler (the socket's receiving thread; tests call it directly).
    void __receiveResponse(msocket::IResponse* response);
    // The mailbox's reader, every 0.1 s on the main thread.
    void __update(float dt);
    // Main thread: restores the screen from the server's view of the running mission.
    void enterReconnectionState(msocket::ReconnectionResponse* response);

    bool isFinished() const { return finished; }
    std::atomic<bool> missionWon{false};
    std::atomic<bool> finished{false};
    std::atomic<int8_t> responseState{NOTHING};
    // The server refused the last answer (sooner than it lets anyone answer): ask again.
    std::atomic<bool> answerRefused{false};
    int8_t handledState = NOTHING;

private:
    MissionController();
    void __showHome(float seconds);

    // Guards pendingQuestion, correctAnswerText and chosenAnswerText, which both threads use.
    mutable std::mutex mailboxMutex;
    db::QuestionData* pendingQuestion = nullptr;
    std::string correctAnswerText;
    std::string chosenAnswerText;
    // The screen asked for the next question before the server had sent it.
    bool waitingForQuestion = false;
    engine::EventListenerCustom* listener = nullptr;
};
