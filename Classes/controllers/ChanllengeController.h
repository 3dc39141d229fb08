// The real duel against a matched opponent: listens to the server's responses (on the socket's
// receiving thread), sends the start, answer and chat requests and times the duel's states with
// its own dwell table. The game id of every request is UserData's reconnectGameId.
#pragma once

#include <atomic>

#include <string>

#include "controllers/OnlineController.h"

namespace engine {
class EventListenerCustom;
}

namespace msocket {
class IResponse;
class ReconnectionResponse;
}  // namespace msocket

class ChanllengeController : public OnlineController {
public:
    // Priority of the "n.response" listener: before the player data (2).
    static constexpr int RESPONSE_LISTENER_PRIORITY = 1;

    static ChanllengeController* create();
    ~ChanllengeController() override;

    void initialize() override;
    void excuteShowQuestion() override;
    void excuteShowGameOver() override;
    void excuteWhenPause() override;
    void excuteChat(const std::string& text) override;
    void excuteWhenTransitionDone() override;
    void _updateState(float dt) override;

    virtual void excuteClickedAnswerButton(int index);
    using OnlineController::enterReconnectionState;
    virtual void enterReconnectionState(msocket::ReconnectionResponse* response);

    // Runs on the receiving thread (tests call it directly).
    void __receiveMsgResponse(msocket::IResponse* response);
    // The opponent's photo, downloaded after the screen drew the stand-in, replaces it.
    void __receiveAvatarFB(engine::Ref* notificationObject);

    int getRightAnswer() const { return _rightAnswer; }
    int getMyChoice() const { return _myChoice; }
    int getOpponentChoice() const { return _opponentChoice; }
    bool isGameOverReceived() const { return _gameOverReceived; }
    // The question number of the local player's last judged answer (0 before any).
    int getJudgedQuestion() const { return _judgedQuestion; }

protected:
    ChanllengeController() = default;
    static DwellRow duelDwell(GameState handled);
    void takeDwellExit(DwellExit exit) override;

    // The server refuses an answer given sooner than its reading time after the question's clock
    // started ("too fast"). The player's choice then goes again a little later, while the
    // question is still open, instead of leaving the locked buttons unjudged.
    static constexpr float TOO_FAST_RETRY_SECONDS = 0.4f;
    static constexpr int TOO_FAST_RETRIES = 8;
    void __resendTooFastAnswer();

    int _rightAnswer = -1;
    int _myChoice = -1;
    int _answeredQuestion = 0;  // the question number the choice was sent for
    std::atomic<int> _judgedQuestion{0};
    int _tooFastRetries = 0;
    int _opponentChoice = -1;
    bool _gameOverReceived = false;
    engine::EventListenerCustom* _responseListener = nullptr;

private:
    static long gameId();
    static long localPlayerId();
};
