/*
 * Runs the duel's clock and state changes, and gives the duel one route for outgoing requests and
 * one for work posted to the main thread. Changing to STARTGAME schedules the tick; from then on
 * each tick either ends the current dwell or lets the screen draw. The dwell row is looked up by
 * the handled state, not by the current one, which is WAITING during a dwell. The tick, state
 * changes and question replacement take the same recursive mutex, so they can nest on one thread.
 */
#include "controllers/OnlineController.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "msocket/SocketController.h"
#include "scenes/OnlinePlayScene.h"

namespace {

constexpr char TICK_KEY[] = "OnlineController::_updateState";

}  // namespace

OnlineController::OnlineController() = default;

OnlineController::~OnlineController() {
    *alive = false;
    engine::Director::shared().getScheduler()->unschedule(TICK_KEY, this);
}

void OnlineController::setScene(OnlinePlayScene* scene) {
    _scene = scene;
}

void OnlineController::initialize() {}

void OnlineController::excuteWhenResume() {}

void OnlineController::excuteWhenPause() {}

void OnlineController::excuteChat(const std::string&) {}

void OnlineController::enterReconnectionState() {}

void OnlineController::excuteWhenTransitionDone() {}

const char* OnlineController::stateName(int8_t state) {
    switch (state) {
    case NONE: return "NONE";
    case STARTGAME: return "STARTGAME";
    case SHOWING_QUESTION: return "SHOWING_QUESTION";
    case ANSWERING: return "ANSWERING";
    case TIMEOUT: return "TIMEOUT";
    case ANSWERED: return "ANSWERED";
    case RIGHT: return "RIGHT";
    case WRONG: return "WRONG";
    case OVER_QUESTION_WITH_ANSWERED: return "OVER_QUESTION_WITH_ANSWERED";
    case OVER_QUESTION_WITHOUT_ANSWERED: return "OVER_QUESTION_WITHOUT_ANSWERED";
    case GAMEOVER: return "GAMEOVER";
    case WAITING: return "WAITING";
    case IDLE: return "IDLE";
    default: return nullptr;
    }
}

void OnlineController::changeGameState(GameState state) {
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // The clock restarts with each state change, so a dwell never inherits time counted for the
    // state before.
    _stateTime = 0;
    _gameState = state;
    switch (state) {
    case STARTGAME:
        engine::log("GameState = STARTGAME");
        scheduleTick();
        break;
    case SHOWING_QUESTION:
        engine::log("GameState = SHOWING_QUESTION");
        _myAnswered = false;
        break;
    case ANSWERING:
    case TIMEOUT:
    case ANSWERED:
    case RIGHT:
    case WRONG:
    case OVER_QUESTION_WITH_ANSWERED:
    case OVER_QUESTION_WITHOUT_ANSWERED:
    case GAMEOVER:
        engine::log("GameState = %s", stateName(state));
        break;
    default:
        break;
    }
}

OnlineController::DwellRow OnlineController::tutorialDwell(GameState handled) {
    switch (handled) {
    case STARTGAME: return {DwellExit::SET_IDLE, 1.5, false};
    case SHOWING_QUESTION: return {DwellExit::SET_ANSWERING, 2.0, false};
    // With ticks of exactly 0.1f, the clock reads 0 on the first waiting tick and 0.1f on the
    // second. As a double, 0.1f is slightly more than 0.1, so the dwell ends there; in single
    // precision the two would be equal and a third tick would be needed.
    case ANSWERING:
    case TIMEOUT: return {DwellExit::SET_IDLE, 0.1, true};
    case ANSWERED:
    case RIGHT:
    case WRONG:
    case OVER_QUESTION_WITH_ANSWERED:
    case OVER_QUESTION_WITHOUT_ANSWERED:
    case GAMEOVER: return {DwellExit::SET_IDLE, 2.0, false};
    default: return {DwellExit::STAY, 0.0, false};
    }
}

void OnlineController::_updateState(float dt) {
    tickWith(dt, &OnlineController::tutorialDwell);
}

void OnlineController::tickWith(float dt, DwellRow (*table)(GameState handled)) {
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_gameState == WAITING) {
        const DwellRow row = table(_handledState);
        // 0.1 and 1.2 are not exact in binary, so the precision of the comparison decides on
        // which tick the float clock passes them.
        const bool over = row.doublePrecision ? static_cast<double>(_stateTime) > row.limit
                                              : _stateTime > static_cast<float>(row.limit);
        // The limit is tested before dt is added, and the tick that ends a dwell returns without
        // drawing, so the screen meets the new state one tick later.
        if (row.exit != DwellExit::STAY && over) {
            takeDwellExit(row.exit);
            _stateTime = 0;
            return;
        }
        _stateTime += dt;
    }
    if (_scene) {
        _scene->__updateGameState(dt);
    }
}

// The direct assignments skip the log and the other effects of changeGameState; tickWith resets
// the clock afterwards. CHANGE_TO_ANSWERING locks the mutex again while tickWith holds it, which
// only a recursive mutex allows.
void OnlineController::takeDwellExit(DwellExit exit) {
    switch (exit) {
    case DwellExit::SET_IDLE: _gameState = IDLE; break;
    case DwellExit::SET_ANSWERING: _gameState = ANSWERING; break;
    case DwellExit::CHANGE_TO_ANSWERING: changeGameState(ANSWERING); break;
    default: break;
    }
}

void OnlineController::scheduleTick() {
    engine::Director::shared().getScheduler()->schedule([this](float dt) { _updateState(dt); }, this, TICK_INTERVAL,
                                                        false, TICK_KEY);
}

namespace {

// A static inside a function is built on first use, so a sender can be installed at any point of
// start-up.
OnlineController::RequestSender& installedSender() {
    static OnlineController::RequestSender sender;
    return sender;
}

}  // namespace

void OnlineController::setRequestSender(RequestSender sender) {
    installedSender() = std::move(sender);
}

void OnlineController::sendRequest(msocket::IRequest* request) {
    if (installedSender()) {
        installedSender()(request);
    } else {
        msocket::SocketController::shared()->send(request);
    }
}

void OnlineController::postToMainThread(std::function<void()> work) {
    // The work holds only a weak reference to the flag, so it neither keeps the controller alive
    // nor touches it to learn whether it is gone.
    std::weak_ptr<bool> token = alive;
    engine::Director::shared().getScheduler()->performFunctionInMainThread([token, work = std::move(work)] {
        auto flag = token.lock();
        if (flag && *flag) {
            work();
        }
    });
}

void OnlineController::setQuestion(const std::string& content, const std::vector<std::string>& answers) {
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _question.content = content;
    _question.answers.clear();
    // Answers past the fourth are dropped and absent ones become empty strings: six give the first
    // four, three give those three and one empty.
    for (size_t i = 0; i < answers.size() && i < 4; ++i) {
        _question.answers.push_back(answers[i]);
    }
    // The screen always shows four answers.
    while (_question.answers.size() < 4) {
        _question.answers.emplace_back();
    }
}
