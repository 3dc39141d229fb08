// The game mode behind the offline play screen. The screen (OfflinePlayScene) runs one state
// machine for both offline games and calls its controller at fixed points of its flow: where
// the next question comes from, how an answer is judged, how the game starts and how the
// player gives up. PracticeController draws and judges on the device; MissionController asks
// the server for both.
//
// The screen owns its controller (created with create(), handed to OfflinePlayScene::createScene).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace db {
class QuestionData;
}
namespace msocket {
class IRequest;
}

class OfflinePlayScene;

class IController : public engine::Ref {
public:
    // The length of a practice game, seconds.
    static constexpr int PLAY_TIME = 90;
    // The answer clock of every question, seconds.
    static constexpr int ANSWER_TIME = 10;

    // Where the offline controllers and dialogs hand their requests: the socket controller, or a
    // recorder that tests install (and remove with an empty function).
    using RequestSender = std::function<void(msocket::IRequest*)>;
    static void setRequestSender(RequestSender sender);
    static void sendRequest(msocket::IRequest* request);

    virtual void initialize() = 0;
    // The player tapped the answer showing `answerText` with `remainingSeconds` on the clock.
    virtual void clickedAnswerButton(const std::string& answerText, int remainingSeconds) = 0;
    virtual void excuteQuestionTimeout() = 0;
    // The screen is ready for the next question.
    virtual void excuteShowQuestionState() = 0;
    virtual void excuteStartGame() = 0;
    // The give-up button.
    virtual void excuteCancelGame() = 0;
    virtual void excuteWhenResume() = 0;
    virtual bool shouldChangeToPrepareStartState() = 0;
    virtual bool shouldChangeToStartState() = 0;
    virtual bool shouldResumeTimer() = 0;
    // The answer to mark as right when the answer clock ran out: the practice question's first
    // answer; nothing in a mission, whose answers come shuffled from the server.
    virtual std::string timeoutAnswer() const = 0;

    // The question on screen (practice: borrowed from the database; mission: owned).
    db::QuestionData* question = nullptr;
    // Practice: the right answer of the question just judged. Mission: stays empty.
    std::string correctAnswer;
    int totalTime = 0;
    // Seconds left on the answer clock; the server's time sync writes it from the socket's thread.
    std::atomic<int> answerTimeLeft{0};
    // The score restored by a mission reconnection.
    int score = 0;
    // The screen that owns this controller (not a counted reference).
    OfflinePlayScene* scene = nullptr;
};
