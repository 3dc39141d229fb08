// The state machine of an online duel. The controller decides when a state begins and how long
// it lasts; the play screen (OnlinePlayScene) performs each state's entry actions once, at the
// next 0.1 s tick, and hands the state back as WAITING, after which the controller counts the
// state's dwell time against its class's dwell table.
//
// Threads: the tick and the screen run on the main thread; a duel's response handler runs on
// the socket's receiving thread. Everything the two share (the states, the dwell clock, the
// points, choices, flags and the question) is guarded by the state mutex, which is recursive
// so that a handler holding it can change the state through changeGameState.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "data/QuestionData.h"
#include "engine/base/Ref.h"

namespace msocket {
class IRequest;
}

class OnlinePlayScene;

class OnlineController : public engine::Ref {
public:
    enum GameState : int8_t {
        NONE = 0,
        STARTGAME = 1,
        SHOWING_QUESTION = 2,
        ANSWERING = 4,
        TIMEOUT = 5,
        ANSWERED = 6,
        RIGHT = 7,
        WRONG = 8,
        OVER_QUESTION_WITH_ANSWERED = 9,
        OVER_QUESTION_WITHOUT_ANSWERED = 10,
        GAMEOVER = 11,
        WAITING = 12,
        IDLE = 13,
    };

    // The tick's interval, seconds.
    static constexpr float TICK_INTERVAL = 0.1f;

    // Where the duel's screens and controllers hand their requests: the socket controller,
    // or a recorder that tests install (and remove with an empty function).
    using RequestSender = std::function<void(msocket::IRequest*)>;
    static void setRequestSender(RequestSender sender);
    static void sendRequest(msocket::IRequest* request);

    ~OnlineController() override;

    virtual void setScene(OnlinePlayScene* scene);
    virtual void initialize();
    virtual void excuteShowQuestion() = 0;
    virtual void excuteShowGameOver() = 0;
    virtual void excuteWhenResume();
    virtual void excuteWhenPause();
    virtual void excuteChat(const std::string& text);
    virtual void enterReconnectionState();
    virtual void excuteWhenTransitionDone();
    virtual void _updateState(float dt);

    void changeGameState(GameState state);

    // The state's name as logged ("STARTGAME"), or null for a value without a name.
    static const char* stateName(int8_t state);

    // The state mutex, for readers on the main thread (the screen) that need a consistent view.
    std::unique_lock<std::recursive_mutex> lockState() { return std::unique_lock<std::recursive_mutex>(_stateMutex); }

    // Read by the screen (under lockState where the receiving thread may write).
    GameState getGameState() const { return _gameState; }
    GameState getHandledState() const { return _handledState; }
    float getStateTime() const { return _stateTime; }
    float getMyPoint() const { return _myPoint; }
    float getOpponentPoint() const { return _opponentPoint; }
    bool isMyAnswered() const { return _myAnswered; }
    bool isOpponentAnswered() const { return _opponentAnswered; }
    bool isReconnected() const { return _reconnected; }
    const db::QuestionData& getQuestion() const { return _question; }
    OnlinePlayScene* getScene() const { return _scene; }

protected:
    friend class OnlinePlayScene;

    // How a dwell ends.
    enum class DwellExit : int8_t {
        STAY,                  // no limit: the state waits for a message
        SET_IDLE,              // _gameState = IDLE, directly
        SET_ANSWERING,         // _gameState = ANSWERING, directly
        CHANGE_TO_ANSWERING,   // changeGameState(ANSWERING)
        START_AND_SET_IDLE,    // StartGameRequest, then IDLE directly
        AFTER_CLOSING,         // changeGameState(GAMEOVER) once the duel's end came, else SHOWING_QUESTION
    };
    // One row of a dwell table: the state ends once its clock exceeds the limit (compared in
    // double precision where the row says so, else in single precision).
    struct DwellRow {
        DwellExit exit;
        double limit;
        bool doublePrecision;
    };

    OnlineController();

    // The tutorial's dwell table (the base's own timing).
    static DwellRow tutorialDwell(GameState handled);
    // One tick against a dwell table: the dwell count while WAITING, then the screen's drawing.
    void tickWith(float dt, DwellRow (*table)(GameState handled));
    virtual void takeDwellExit(DwellExit exit);

    // Posts work to the main thread that runs only while this controller (and so its scene)
    // still exists.
    void postToMainThread(std::function<void()> work);
    void scheduleTick();
    // Replaces the question's text and its four answers.
    void setQuestion(const std::string& content, const std::vector<std::string>& answers);

    GameState _gameState = NONE;
    GameState _handledState = NONE;
    db::QuestionData _question;
    float _myPoint = 0;
    float _opponentPoint = 0;
    bool _myAnswered = false;
    bool _opponentAnswered = false;
    bool _reconnected = false;
    OnlinePlayScene* _scene = nullptr;
    std::recursive_mutex _stateMutex;
    float _stateTime = 0;

private:
    // Cleared by the destructor (main thread), checked by posted work (main thread).
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
