/*
 * Drives the guided duel with the base class's tick and tutorial dwell table, so no server message
 * is needed. The end of the screen transition starts the game and with it the tick; the question
 * is filled in locally when asked for.
 */
#include "controllers/TutorialOnlineController.h"

#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "scenes/OnlinePlayScene.h"
#include "tutorial/OnlinePlayHelperLayer.h"

namespace {

// Above the duel's widgets, below its dialogs.
constexpr int GUIDE_Z_ORDER = 100;

}  // namespace

TutorialOnlineController* TutorialOnlineController::create() {
    qozuser::UserData::shared()->opponent->name = "Player2";
    return new TutorialOnlineController();
}

void TutorialOnlineController::setScene(OnlinePlayScene* scene) {
    OnlineController::setScene(scene);
    // The base has stored the pointer by now, even a null one; only a real scene gets the guide
    // layer.
    if (scene == nullptr)
        return;
    if (OnlinePlayHelperLayer* guide = OnlinePlayHelperLayer::create(this, scene))
        scene->addChild(guide, GUIDE_Z_ORDER);
}

void TutorialOnlineController::excuteShowQuestion() {
    {
        // The text is complete before the state changes, so the screen never meets
        // SHOWING_QUESTION with a half-filled question.
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        _question.content = LocalizedString("TUT_CHALLENGE_QUESTION");
        for (const char* key :
             {"TUT_CHALLENGE_ANSWER_A", "TUT_CHALLENGE_ANSWER_B", "TUT_CHALLENGE_ANSWER_C", "TUT_CHALLENGE_ANSWER_D"}) {
            _question.answers.push_back(LocalizedString(key));
        }
    }
    changeGameState(SHOWING_QUESTION);
}

void TutorialOnlineController::excuteShowGameOver() {}

void TutorialOnlineController::excuteWhenTransitionDone() {
    changeGameState(STARTGAME);
}
