/*
 * Drives a live duel from two sides: server responses come in through __receiveMsgResponse, and
 * the player's clicks and chat go out as requests. Both sides keep the choices, scores and
 * question number under _stateMutex and move the duel on with changeGameState, while duelDwell and
 * takeDwellExit carry it out of the timed states. Drawing is posted to the main thread, where
 * _scene is checked again because the screen may have gone by then. Nothing is heard from the
 * server until initialize has run, and the destructor undoes what it registered.
 */
#include "controllers/ChanllengeController.h"

#include <memory>

#include "GlobalNames.h"
#include "data/PlayerData.h"
#include "data/UserData.h"
#include "plugins/AvatarFBLoader.h"
#include "data/AssetHelper.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/ChatRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SyncTimeResponse.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/PlayerWrapper.h"

namespace {

// Used together with the controller's address as target, so scheduling and cancelling the retry
// must both name this key and the same object.
constexpr char ANSWER_RETRY_KEY[] = "duel.answer-retry";
// The failure text of an answer the server found too quick to be read.
constexpr char TOO_FAST[] = "too fast";

// Slide-in times of the way home: after a failed reconnection answer, and after the duel ended
// on the server (no game any more, or cancelled).
constexpr float HOME_AFTER_FAILURE = 0.3f;
constexpr float HOME_AFTER_END = 0.5f;

// Overwrites the shared opponent record in place, so pointers to it stay valid. The login type is
// derived from the avatar's length: "12" has two characters and gives LOGIN_DEVICE, while a string
// of three or more gives LOGIN_SOCIAL. The photo lookup comes last because it works on the filled
// record.
void copyOpponent(const msocket::ReconnectionResponse::Player& record) {
    auto* opponent = qozuser::UserData::shared()->opponent;
    opponent->id = static_cast<int>(record.userId);
    opponent->name = record.name;
    opponent->avatar = record.avatar;
    opponent->coin = static_cast<int>(record.coin);
    opponent->level = record.level;
    opponent->loginType =
        record.avatar.size() < 3 ? qozuser::PlayerData::LOGIN_DEVICE : qozuser::PlayerData::LOGIN_SOCIAL;
    AvatarFBLoader::useCachedPhoto(opponent);
}

}  // namespace

ChanllengeController* ChanllengeController::create() {
    // The flag lives in the shared user data and outlasts a controller; without this reset a
    // rematch would start with the previous duel's "opponent left" still set.
    qozuser::UserData::shared()->opponentLeftAfterEnd = false;
    return new ChanllengeController();
}

ChanllengeController::~ChanllengeController() {
    engine::NotificationCenter::shared().removeAllObservers(this);
    // A waiting retry holds a bare pointer to this controller, so it has to be cancelled before
    // the object goes.
    engine::Director::shared().getScheduler()->unschedule(ANSWER_RETRY_KEY, this);
    if (_responseListener) {
        // Waits for a handler running on the receiving thread, so the fields stay valid for it.
        engine::Director::shared().getEventDispatcher()->removeEventListener(_responseListener);
        // Balances the retain in initialize.
        _responseListener->release();
        _responseListener = nullptr;
    }
}

long ChanllengeController::gameId() {
    return qozuser::UserData::shared()->reconnectGameId;
}

long ChanllengeController::localPlayerId() {
    return qozuser::UserData::shared()->me->id;
}

// A second call returns at once, so a response is never handled twice by the same controller.
void ChanllengeController::initialize() {
    if (_responseListener) {
        return;
    }
    _responseListener = engine::EventListenerCustom::create(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
        __receiveMsgResponse(static_cast<msocket::IResponse*>(event->getUserData()));
    });
    // The controller keeps its own reference because the destructor still needs the pointer to
    // remove the listener.
    _responseListener->retain();
    engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(_responseListener,
                                                                                       RESPONSE_LISTENER_PRIORITY);
    // The loader announces on the main thread, where the screen may be drawn at once.
    engine::NotificationCenter::shared().addObserver(
        this, [this](engine::Ref* object) { __receiveAvatarFB(object); }, AvatarFBLoaderLoadedNotification);
}

// Does nothing unless the right player's avatar is on the screen and the notification is about the
// current opponent; photos of other people come through the same notification.
void ChanllengeController::__receiveAvatarFB(engine::Ref* notificationObject) {
    qozuser::PlayerData* opponent = qozuser::UserData::shared()->opponent;
    if (_scene == nullptr || _scene->getRightPlayer() == nullptr || _scene->getRightPlayer()->avatar == nullptr ||
        !AvatarFBLoader::announcesPhotoOf(notificationObject, opponent))
        return;
    AssetHelper::shared()->redrawAvatar(opponent, _scene->getRightPlayer()->avatar);
}

void ChanllengeController::excuteShowQuestion() {}

void ChanllengeController::excuteShowGameOver() {}

void ChanllengeController::excuteWhenPause() {
    if (_scene) {
        _scene->__clearWhenPause();
    }
}

// Draws nothing itself: the left player's bubble appears when a ChatResponse with the local
// player's id arrives.
void ChanllengeController::excuteChat(const std::string& text) {
    sendRequest(msocket::ChatRequest::create(gameId(), text));
}

// A resumed duel is already running on the server, so _reconnected keeps STARTGAME, and with it a
// second StartGameRequest, from happening.
void ChanllengeController::excuteWhenTransitionDone() {
    if (!_reconnected) {
        changeGameState(STARTGAME);
    }
}

// Gives the exit and the dwell time for the state that was handled last. STARTGAME, for example,
// dwells 1.5 and then leaves by START_AND_SET_IDLE. States without a row, IDLE among them, stay
// until a response or a click changes them.
OnlineController::DwellRow ChanllengeController::duelDwell(GameState handled) {
    switch (handled) {
        case STARTGAME:
            return {DwellExit::START_AND_SET_IDLE, 1.5, false};
        case SHOWING_QUESTION:
            return {DwellExit::CHANGE_TO_ANSWERING, 1.2, true};
        case ANSWERING:
        case TIMEOUT:
        case ANSWERED:
            return {DwellExit::SET_IDLE, 0.1, true};
        case RIGHT:
        case WRONG:
        case GAMEOVER:
            return {DwellExit::SET_IDLE, 2.0, false};
        case OVER_QUESTION_WITH_ANSWERED:
            return {DwellExit::AFTER_CLOSING, 1.5, false};
        default:
            return {DwellExit::STAY, 0.0, false};
    }
}

void ChanllengeController::_updateState(float dt) {
    tickWith(dt, &ChanllengeController::duelDwell);
}

// Handles the two exits that are special to this duel and leaves the rest to the base class.
void ChanllengeController::takeDwellExit(DwellExit exit) {
    switch (exit) {
        case DwellExit::START_AND_SET_IDLE:
            // After the start request the duel idles; the server's first QuestionResponse moves it
            // on.
            _gameState = IDLE;
            sendRequest(msocket::StartGameRequest::create(gameId()));
            break;
        case DwellExit::AFTER_CLOSING:
            // The choice is made when the closing display ends, not when it begins, so a
            // MissionEndResponse that arrives during the display still leads to GAMEOVER instead
            // of another question.
            changeGameState(_gameOverReceived ? GAMEOVER : SHOWING_QUESTION);
            break;
        default:
            OnlineController::takeDwellExit(exit);
            break;
    }
}

// Gives up when there is no choice, when the answer has been judged, or after TOO_FAST_RETRIES
// attempts. With 8 retries of 0.4 s each, the waits add up to 3.2 s at most.
void ChanllengeController::__resendTooFastAnswer() {
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_myChoice < 0 || _myAnswered || _tooFastRetries >= TOO_FAST_RETRIES)
        return;
    ++_tooFastRetries;
    // Copies of the choice and its question travel with the timer, so it can tell whether the
    // player or the duel has moved on in the meantime.
    const int choice = _myChoice;
    const int number = _answeredQuestion;
    engine::log("ChanllengeController: answer %d to question %d came too soon for the server; sending it again",
                choice + 1, number);
    // The refusal is handled on the receiving thread; the timer is set up on the main thread.
    postToMainThread([this, choice, number] {
        engine::Director::shared().getScheduler()->scheduleOnce(
            [this, choice, number](float) {
                std::lock_guard<std::recursive_mutex> lock(_stateMutex);
                // Only while that question is open and still unjudged for this player.
                if (_myAnswered || _myChoice != choice || _scene == nullptr || _scene->_questionNumber != number)
                    return;
                sendRequest(msocket::AnswerRequest::create(gameId(), choice + 1, number));
            },
            this, TOO_FAST_RETRY_SECONDS, ANSWER_RETRY_KEY);
    });
}

// The index counts from 0 but the request counts from 1, so button 2 is sent as answer 3. Without
// a scene the question number goes out as 0.
void ChanllengeController::excuteClickedAnswerButton(int index) {
    int questionNumber = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        _myChoice = index;
        if (_scene) {
            questionNumber = _scene->_questionNumber;
        }
        _answeredQuestion = questionNumber;
        // A new click gets the full number of retries again.
        _tooFastRetries = 0;
    }
    sendRequest(msocket::AnswerRequest::create(gameId(), index + 1, questionNumber));
    // The lock was released for the sending, so the question may have closed in between. The check
    // keeps ANSWERED from replacing a closing display that is already running.
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_handledState != OVER_QUESTION_WITH_ANSWERED) {
        changeGameState(ANSWERED);
    }
}

// Rebuilds the duel from the server's snapshot: opponent, both scores, who has answered, the clock
// and the question. Unlike the reconnection branch of __receiveMsgResponse, it calls showHome
// directly instead of posting it.
void ChanllengeController::enterReconnectionState(msocket::ReconnectionResponse* response) {
    if (!response || !response->success) {
        OnlinePlayScene::showHome(HOME_AFTER_END);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _stateTime = 0;
    _reconnected = true;
    scheduleTick();
    auto* user = qozuser::UserData::shared();
    user->matchMaxPoints = qozuser::UserData::maxPointsFor(response->questionCount);
    if (_scene) {
        _scene->_questionNumber = response->questionNumber;
    }
    // The server names the players A and B. If the local id is not A's, the local player is taken
    // to be B, and the two records swap sides.
    const bool localIsA = response->playerA.userId == localPlayerId();
    const auto& mine = localIsA ? response->playerA : response->playerB;
    const auto& theirs = localIsA ? response->playerB : response->playerA;
    copyOpponent(theirs);
    _myPoint = static_cast<float>(mine.points);
    _opponentPoint = static_cast<float>(theirs.points);
    _myAnswered = mine.answered;
    _opponentAnswered = theirs.answered;
    if (_scene) {
        _scene->_remainingTime = response->remainingSeconds;
    }
    setQuestion(response->content, response->answers);
    // Counts the question as already shown; the row for this state in duelDwell leads on to
    // answering.
    _handledState = SHOWING_QUESTION;
    changeGameState(IDLE);
    // Restoring draws on the screen, so it waits for the main thread.
    postToMainThread([this] {
        if (_scene) {
            _scene->__restoreWhenResume();
        }
    });
}

// Tries the response types one after another and handles the first that fits. The lock is taken
// inside the branches, and posted work gets copied values rather than the response, whose lifetime
// it must not depend on.
void ChanllengeController::__receiveMsgResponse(msocket::IResponse* response) {
    if (!response) {
        return;
    }
    const long me = localPlayerId();
    if (auto* question = dynamic_cast<msocket::QuestionResponse*>(response)) {
        if (!question->success) {
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        const bool localIsA = question->userIdA == me;
        // Results come with a question once an earlier one has been played. These points are
        // totals and replace the scores: with pointsA 30 and pointsB 20, a local player B gets 20
        // and the opponent 30.
        if (question->resultCount > 0) {
            _myPoint = static_cast<float>(localIsA ? question->pointsA : question->pointsB);
            _opponentPoint = static_cast<float>(localIsA ? question->pointsB : question->pointsA);
        }
        if (_scene) {
            // Changing the number also makes a waiting retry for the previous question drop
            // itself.
            _scene->_questionNumber = question->questionNumber;
        }
        setQuestion(question->content, question->answers);
        // Without results the new question is shown at once. With results the old one is closed
        // first, and the new content, already stored, is shown when the AFTER_CLOSING exit is
        // taken.
        if (question->resultCount <= 0) {
            changeGameState(SHOWING_QUESTION);
        } else {
            _rightAnswer = question->rightAnswer;
            _myChoice = localIsA ? question->choiceA : question->choiceB;
            _opponentChoice = localIsA ? question->choiceB : question->choiceA;
            changeGameState(OVER_QUESTION_WITH_ANSWERED);
        }
    } else if (auto* answer = dynamic_cast<msocket::AnswerResponse*>(response)) {
        if (!answer->success) {
            // Other failures are ignored; only this one means that the same answer may succeed
            // later.
            if (answer->message == TOO_FAST)
                __resendTooFastAnswer();
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        if (answer->userId == me) {
            _myAnswered = true;
            _judgedQuestion = _answeredQuestion;
            // Here the points are those of one answer and are added, unlike the totals in a
            // QuestionResponse.
            _myPoint += static_cast<float>(answer->points);
            changeGameState(answer->right ? RIGHT : WRONG);
        } else {
            // The opponent's answer leaves the duel's state alone, so the local player can go on
            // choosing; only the right side of the screen changes.
            _opponentPoint += static_cast<float>(answer->points);
            const bool right = answer->right;
            postToMainThread([this, right] {
                if (_scene) {
                    _scene->__changeAnswerStateForRightPlayer(right);
                }
            });
        }
    } else if (auto* end = dynamic_cast<msocket::MissionEndResponse*>(response)) {
        // The end of another game (a late one of the duel before a rematch) does not end this one.
        if (end->success && end->gameId != 0 && gameId() != 0 && end->gameId != gameId()) {
            engine::log("ChanllengeController: the end of game %ld is not this duel's (%ld); ignored", end->gameId,
                        gameId());
            return;
        }
        // Asked for even when the end reports failure. An end also gets here when its game id or
        // the local one is 0, since the two cannot be compared then.
        sendRequest(msocket::UserInfoRequest::create(me));
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        // Set before the success check, so that even a failed end sends the closing display on to
        // GAMEOVER and makes a later CancelResponse count as the opponent leaving.
        _gameOverReceived = true;
        if (!end->success) {
            return;
        }
        _rightAnswer = end->rightAnswer;
        msocket::MissionEndResponse::Player* mine = nullptr;
        msocket::MissionEndResponse::Player* theirs = nullptr;
        // Sorts the records by id, not by position. Either pointer stays null when no record fits,
        // which is why both are checked below.
        for (auto* player : end->players) {
            if (player->userId == me && !mine) {
                mine = player;
            } else if (!theirs) {
                theirs = player;
            }
        }
        auto* user = qozuser::UserData::shared();
        auto record = [](const msocket::MissionEndResponse::Player* from, qozuser::PlayerData* into) {
            into->lastCoinChange = static_cast<int>(from->coinChange);
            into->lastExpGained = from->expGained;
            into->lastPoints = static_cast<int>(from->points);
            into->lastFlagA = from->flagA;
            into->lastFlagB = from->flagB;
        };
        if (mine) {
            _myChoice = mine->choice;
            _myPoint = static_cast<float>(mine->points);
            record(mine, user->me);
        } else {
            engine::log("ChanllengeController: the duel's end names no record of the local player");
        }
        if (theirs) {
            _opponentChoice = theirs->choice;
            _opponentPoint = static_cast<float>(theirs->points);
            record(theirs, user->opponent);
        }
        // When the question's closing display is already on, it is not started again; its exit
        // will find _gameOverReceived set.
        if (_handledState != OVER_QUESTION_WITH_ANSWERED) {
            changeGameState(OVER_QUESTION_WITH_ANSWERED);
        }
    } else if (auto* reconnection = dynamic_cast<msocket::ReconnectionResponse*>(response)) {
        if (!reconnection->success) {
            postToMainThread([] { OnlinePlayScene::showHome(HOME_AFTER_FAILURE); });
            return;
        }
        if (reconnection->reconnectKind == msocket::ReconnectionResponse::NO_GAME) {
            postToMainThread([] { OnlinePlayScene::showHome(HOME_AFTER_END); });
            return;
        }
        // Refreshes only the question and the clock; scores, answered flags and the opponent stay
        // as they are, unlike in enterReconnectionState.
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        if (_scene) {
            _scene->_questionNumber = reconnection->questionNumber;
            _scene->_remainingTime = reconnection->remainingSeconds;
        }
        setQuestion(reconnection->content, reconnection->answers);
        changeGameState(IDLE);
        postToMainThread([this] {
            if (_scene) {
                _scene->__restoreWhenResume();
            }
        });
    } else if (dynamic_cast<msocket::CancelResponse*>(response)) {
        // After the duel's end the opponent leaving is the result screen's news: the closing
        // display goes on to the result, which shows the player's coins and says who left.
        if (isGameOverReceived()) {
            postToMainThread([] { qozuser::UserData::shared()->opponentLeftAfterEnd = true; });
            return;
        }
        // Before the end there is no result to show, so a cancelled duel leads straight home.
        postToMainThread([] { OnlinePlayScene::showHome(HOME_AFTER_END); });
    } else if (auto* chat = dynamic_cast<msocket::ChatResponse*>(response)) {
        const bool mine = chat->userId == me;
        std::string text = chat->text;
        postToMainThread([this, mine, text] {
            if (_scene) {
                PlayerWrapper* side = mine ? _scene->getLeftPlayer() : _scene->getRightPlayer();
                if (side) {
                    side->showChat(text);
                }
            }
        });
    } else if (auto* sync = dynamic_cast<msocket::SyncTimeResponse*>(response)) {
        if (!sync->success) {
            return;
        }
        const int remaining = sync->remainingSeconds;
        engine::log("Quetion time on client: %d and on server: %d", _scene ? _scene->_remainingTime.load() : 0,
                    remaining);
        // The server's clock wins: whatever the client had counted down to is overwritten.
        postToMainThread([this, remaining] {
            if (_scene) {
                _scene->_remainingTime = remaining;
            }
        });
    }
}
