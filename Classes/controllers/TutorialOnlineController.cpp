#include "controllers/TutorialOnlineController.h"

#include "data/LocalizedString.h"
#include "data/UserData.h"

TutorialOnlineController* TutorialOnlineController::create() {
    qozuser::UserData::shared()->opponent->name = "Player2";
    return new TutorialOnlineController();
}

void TutorialOnlineController::setScene(OnlinePlayScene* scene) {
    // The duel's guide layer belongs to the tutorial overlays, which add themselves to the
    // scene once they exist; until then the scripted duel runs without it.
    OnlineController::setScene(scene);
}

void TutorialOnlineController::excuteShowQuestion() {
    {
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        _question.content = LocalizedString("TUT_CHALLENGE_QUESTION");
        for (const char* key : {"TUT_CHALLENGE_ANSWER_A", "TUT_CHALLENGE_ANSWER_B", "TUT_CHALLENGE_ANSWER_C",
                                "TUT_CHALLENGE_ANSWER_D"}) {
            _question.answers.push_back(LocalizedString(key));
        }
    }
    changeGameState(SHOWING_QUESTION);
}

void TutorialOnlineController::excuteShowGameOver() {}

void TutorialOnlineController::excuteWhenTransitionDone() {
    changeGameState(STARTGAME);
}
