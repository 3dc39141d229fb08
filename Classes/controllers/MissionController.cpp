/*
 * Plays a mission whose questions, verdicts and end all come from the server. Replies arrive on
 * the socket's receiving thread, where __receiveResponse stores texts under mailboxMutex and
 * leaves a single wish in responseState. The scheduled __update compares that wish with
 * handledState and, when they differ, moves the screen to its next state. The screen answers by
 * calling excuteShowQuestionState, which asks for the next question or the end. Two questions are
 * kept: the one on screen, against which verdicts are resolved, and the pending one, copied over
 * it only when it is shown. initialize has to run before play, because it creates the question on
 * screen.
 */
#include "controllers/MissionController.h"

#include "GlobalNames.h"
#include "data/MissionInfo.h"
#include "data/PlayerData.h"
#include "data/QuestionData.h"
#include "data/UserData.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SyncTimeResponse.h"
#include "scenes/GiveUpConfirmDialog.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/ScreenRouter.h"

namespace {

// Scheduling and unscheduling must use the same key and target, or the destructor would leave the
// update running on a deleted object.
constexpr char UPDATE_KEY[] = "MissionController::__update";
constexpr float HOME_FADE_SECONDS = 0.5f;
constexpr float HOME_AFTER_REJOIN_SECONDS = 0.5f;
constexpr float HOME_AFTER_FAILED_REJOIN_SECONDS = 0.3f;

}  // namespace

MissionController* MissionController::create() {
    return new MissionController();
}

// The pending question exists from construction on, so the code tests its answers for emptiness,
// not its pointer for null.
MissionController::MissionController() {
    pendingQuestion = new db::QuestionData();
}

// The update and the listener are stopped first because both use the two questions, which may be
// released only afterwards.
MissionController::~MissionController() {
    engine::Director::shared().getScheduler()->unschedule(UPDATE_KEY, this);
    if (listener != nullptr) {
        // Waits for a handler running on the receiving thread, so the mailbox stays valid for it.
        engine::Director::shared().getEventDispatcher()->removeEventListener(listener);
        listener->release();
    }
    // Still null when initialize never ran.
    if (question != nullptr)
        question->release();
    pendingQuestion->release();
}

// A repeated call keeps the existing question and listener and resets the score, the time limit
// and the state pair.
void MissionController::initialize() {
    auto* user = qozuser::UserData::shared();
    totalTime = user->mission->timeLimit;
    user->offlineScore = 0;
    if (question == nullptr)
        question = new db::QuestionData();
    // Equal values mean there is nothing to act on, so __update stays idle until a response or the
    // screen changes responseState.
    responseState = NOTHING;
    handledState = NOTHING;
    if (listener == nullptr) {
        listener = engine::EventListenerCustom::create(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
            __receiveResponse(static_cast<msocket::IResponse*>(event->getUserData()));
        });
        // This reference is given back in the destructor, after the listener has been removed.
        listener->retain();
        engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(listener,
                                                                                           RESPONSE_LISTENER_PRIORITY);
    }
    engine::Director::shared().getScheduler()->schedule([this](float dt) { __update(dt); }, this, UPDATE_INTERVAL,
                                                        false, UPDATE_KEY);
}

// The server is sent the answer's place counted from 1: a tap on the third of four answers sends
// 3. With equal texts the first one counts, and a text that matches none leaves the place one past
// the end, 5 of four. The verdict comes back later through __receiveResponse.
void MissionController::clickedAnswerButton(const std::string& answerText, int) {
    int position = 1;
    {
        std::lock_guard<std::mutex> lock(mailboxMutex);
        chosenAnswerText = answerText;
        while (position <= static_cast<int>(question->answers.size()) && question->answers[position - 1] != answerText)
            ++position;
    }
    const int questionNumber = scene != nullptr ? scene->getQuestionNumber() : 0;
    sendRequest(msocket::AnswerRequest::create(qozuser::UserData::shared()->gameId, position, questionNumber));
}

// Nothing is sent on a timeout: the server judges the unanswered question itself, and the JUDGE
// branch of __update deals with a verdict that comes after the clock ran out.
void MissionController::excuteQuestionTimeout() {}

// The end is tested before the pending question, so a finished mission closes even if another
// question is still stored.
void MissionController::excuteShowQuestionState() {
    std::lock_guard<std::mutex> lock(mailboxMutex);
    if (finished) {
        responseState = END_GAME;
    } else if (!pendingQuestion->answers.empty()) {
        responseState = SHOW_PENDING;
    } else {
        // The next question is still on its way; __update shows it when it comes.
        waitingForQuestion = true;
        // Returning to NOTHING lets a message that carries only a question raise SHOW_PENDING at
        // once. It also separates two verdicts in a row: JUDGE following a handled JUDGE would
        // look unchanged to __update.
        responseState = NOTHING;
    }
}

// The flag is cleared before the request goes out; left over from an earlier mission, it would
// make the first call of excuteShowQuestionState end the new one.
void MissionController::excuteStartGame() {
    finished = false;
    sendRequest(msocket::StartGameRequest::create(qozuser::UserData::shared()->gameId));
}

// Opening the dialog cancels nothing; the mission is given up in the callback. That callback
// captures nothing and uses only shared objects and the static sendRequest, so it does not depend
// on this controller being alive.
void MissionController::excuteCancelGame() {
    if (scene == nullptr)
        return;
    GiveUpConfirmDialog* dialog = GiveUpConfirmDialog::create();
    if (dialog == nullptr)
        return;
    dialog->setCallback([] {
        auto* user = qozuser::UserData::shared();
        user->mission->available = false;
        sendRequest(msocket::CancelGameRequest::create(user->gameId));
        ScreenRouter::shared().go(screens::HOME, ScreenTransition::FADE, HOME_FADE_SECONDS);
    });
    dialog->show(scene->getDialogLayer());
}

void MissionController::excuteWhenResume() {}

bool MissionController::shouldChangeToPrepareStartState() {
    return true;
}

bool MissionController::shouldChangeToStartState() {
    return true;
}

bool MissionController::shouldResumeTimer() {
    return true;
}

std::string MissionController::timeoutAnswer() const {
    return {};
}

// Runs on the receiving thread, so it never changes the screen directly: it fills the mailbox,
// sets atomics or posts work to the main thread.
void MissionController::__receiveResponse(msocket::IResponse* response) {
    if (response == nullptr)
        return;
    auto* user = qozuser::UserData::shared();
    switch (response->msgId) {
        case msocket::QuestionResponse::CODE: {
            if (!response->success) {
                engine::log("MissionController: the answer was refused: %s", response->message.c_str());
                // Only a flag is left here, since reopening the buttons touches the screen;
                // __update does that on its next run.
                answerRefused = true;
                return;
            }
            auto* next = static_cast<msocket::QuestionResponse*>(response);
            std::lock_guard<std::mutex> lock(mailboxMutex);
            // A result count above 0 means the message judges the question on screen and also
            // brings the next one; 0 means it brings only a question.
            if (next->resultCount > 0) {
                // The index counts from 0, so four answers allow 0 to 3; the log adds 1. The test
                // comes before any write, so a message with a bad index is dropped whole, its next
                // question included.
                if (next->rightAnswer < 0 || next->rightAnswer >= static_cast<int>(question->answers.size())) {
                    engine::log("MissionController: judged answer %d outside the question's answers; ignored",
                                next->rightAnswer + 1);
                    return;
                }
                pendingQuestion->content = next->content;
                pendingQuestion->answers = next->answers;
                // Looked up in the question on screen, because the answers in the message already
                // belong to the following question.
                correctAnswerText = question->answers[next->rightAnswer];
                // The server's record of the player's choice decides; a refused or late answer
                // counts as none there, whatever was tapped.
                if (next->userIdA == user->me->id)
                    chosenAnswerText = next->choiceA >= 0 && next->choiceA < static_cast<int>(question->answers.size())
                                           ? question->answers[next->choiceA]
                                           : std::string();
                responseState = JUDGE;
            } else {
                pendingQuestion->content = next->content;
                pendingQuestion->answers = next->answers;
                // A verdict or an end still in place must not be overwritten. The question then
                // waits in pendingQuestion until the screen asks for it.
                if (responseState == NOTHING)
                    responseState = SHOW_PENDING;
            }
            return;
        }
        case msocket::MissionEndResponse::CODE: {
            auto* end = static_cast<msocket::MissionEndResponse*>(response);
            // The player's data is requested even when the end message reports a failure.
            sendRequest(msocket::UserInfoRequest::create(user->me->id));
            if (!end->success)
                return;
            std::lock_guard<std::mutex> lock(mailboxMutex);
            user->mission->available = false;
            missionWon = end->won;
            finished = true;
            // An index outside the answers gives an empty text, which __update can never judge as
            // right.
            correctAnswerText = end->rightAnswer >= 0 && end->rightAnswer < static_cast<int>(question->answers.size())
                                    ? question->answers[end->rightAnswer]
                                    : std::string();
            // The end judges the open question. When the last one was judged already and the
            // next is not on screen yet (asked for, or still coming), nothing is left to judge:
            // a second verdict would be of the wrong question, and JUDGE over a judgement
            // already acted upon would be swallowed by the one-slot mailbox, so the game would
            // never end. During the verdict's animation (JUDGE) the screen's request for the
            // next question finds `finished` and ends it.
            const bool nextQuestionAwaited =
                waitingForQuestion || (responseState != JUDGE && !pendingQuestion->answers.empty());
            // Without answers on screen the mission ended before its first question was shown, so
            // there is nothing to judge either.
            responseState = nextQuestionAwaited || question->answers.empty() ? END_GAME : JUDGE;
            return;
        }
        // The clock goes straight into an atomic, without the mailbox; a failed sync leaves the
        // old value running.
        case msocket::SyncTimeResponse::CODE:
            if (response->success)
                answerTimeLeft = static_cast<msocket::SyncTimeResponse*>(response)->remainingSeconds;
            return;
        case msocket::ReconnectionResponse::CODE: {
            auto* rejoin = static_cast<msocket::ReconnectionResponse*>(response);
            if (scene == nullptr)
                return;
            if (response->success && rejoin->reconnectKind == msocket::ReconnectionResponse::MISSION) {
                scene->postToMainThread([this, rejoin] { enterReconnectionState(rejoin); }, rejoin);
            } else {
                // The mission ended while the connection was away (or cannot be rejoined): the
                // server has settled it; refresh the balance and leave.
                if (response->success) {
                    user->mission->available = false;
                    sendRequest(msocket::UserInfoRequest::create(user->me->id));
                }
                // A mission whose end has come shows its result (a reconnection after the result's
                // advertisement, say); the player leaves from there.
                if (finished)
                    return;
                const float seconds = response->success ? HOME_AFTER_REJOIN_SECONDS : HOME_AFTER_FAILED_REJOIN_SECONDS;
                scene->postToMainThread([this, seconds] { __showHome(seconds); });
            }
            return;
        }
        default:
            return;
    }
}

void MissionController::__update(float) {
    // The exchange takes the flag even if the other conditions fail, so a refusal overtaken by a
    // newer response is dropped and cannot reopen the buttons later.
    if (answerRefused.exchange(false) && scene != nullptr && responseState == handledState) {
        // Nothing was judged: the question stays open and takes another answer.
        std::lock_guard<std::mutex> lock(mailboxMutex);
        chosenAnswerText.clear();
        scene->reopenAnswers();
    }
    // Read once, because the receiving thread may change it meanwhile. A value written after this
    // point differs from the copy and is picked up by the next run.
    const int8_t state = responseState;
    if (state == handledState || scene == nullptr)
        return;
    // Recorded before the switch: a branch may set a new responseState, which then counts as a
    // change on the next run.
    handledState = state;
    switch (state) {
        case JUDGE: {
            std::unique_lock<std::mutex> lock(mailboxMutex);
            const OfflinePlayScene::GameState shown = scene->getGameState();
            if (shown == OfflinePlayScene::TIME_OUT || shown == OfflinePlayScene::TIMEED_OUT) {
                // The answer clock ran out on screen and already showed its verdict; the server's
                // judgement of the unanswered question only brings the next one.
                if (finished) {
                    waitingForQuestion = false;
                    responseState = END_GAME;
                } else if (waitingForQuestion && !pendingQuestion->answers.empty()) {
                    // Shown from here only if the screen has already asked. Otherwise the question
                    // stays pending and excuteShowQuestionState finds it.
                    waitingForQuestion = false;
                    responseState = SHOW_PENDING;
                }
                return;
            }
            // Two empty texts would compare equal, so an unanswered question needs the explicit
            // test to count as wrong.
            const bool right = !chosenAnswerText.empty() && correctAnswerText == chosenAnswerText;
            // Released first, so that whatever the screen does during the change does not run
            // under the mailbox lock.
            lock.unlock();
            scene->changeGameState(right ? OfflinePlayScene::RIGHT_ANSWER : OfflinePlayScene::WRONG_ANSWER);
            return;
        }
        case END_GAME:
            scene->changeGameState(OfflinePlayScene::GAME_OVER);
            return;
        case SHOW_PENDING: {
            // The lock is held through changeGameState below. The change to SHOW_QUESTION must
            // therefore not call straight back into clickedAnswerButton or
            // excuteShowQuestionState, which take the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mailboxMutex);
            question->content = pendingQuestion->content;
            question->answers = pendingQuestion->answers;
            // An empty answer list is the mark for "no next question"; left filled, the same
            // question would be shown again.
            pendingQuestion->answers.clear();
            chosenAnswerText.clear();
            waitingForQuestion = false;
            scene->changeGameState(OfflinePlayScene::SHOW_QUESTION);
            return;
        }
        default: {
            // Nothing to act on; a question the screen already asked for is shown once it is in.
            std::lock_guard<std::mutex> lock(mailboxMutex);
            if (waitingForQuestion && !pendingQuestion->answers.empty())
                responseState = SHOW_PENDING;
            return;
        }
    }
}

// Posted to the main thread by __receiveResponse, it bypasses the mailbox and writes the question
// on screen directly.
void MissionController::enterReconnectionState(msocket::ReconnectionResponse* response) {
    if (scene == nullptr || !response->success)
        return;
    engine::log("MissionController: rejoined at question %d, %d right, %d s left", response->questionNumber,
                response->correctCount, response->missionRemainingSeconds);
    auto* user = qozuser::UserData::shared();
    answerTimeLeft = response->remainingSeconds;
    {
        std::lock_guard<std::mutex> lock(mailboxMutex);
        question->content = response->content;
        question->answers = response->answers;
        // A question stored before the connection broke is discarded, or it would follow the
        // rejoined one in place of the server's next.
        pendingQuestion->answers.clear();
        chosenAnswerText.clear();
        waitingForQuestion = false;
    }
    score = response->correctCount;
    user->offlineScore = response->correctCount;
    scene->restoreFromServer(response->missionRemainingSeconds, response->questionNumber);
    // The rejoined question counts as shown; later messages move on from there.
    responseState = SHOW_PENDING;
    // Matching responseState keeps the next __update from copying the emptied pending answers over
    // the rejoined question.
    handledState = SHOW_PENDING;
    scene->changeGameState(OfflinePlayScene::COMPLETE_SHOW_QUESTION);
    scene->resumeGame();
}

void MissionController::__showHome(float seconds) {
    ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, seconds);
}
