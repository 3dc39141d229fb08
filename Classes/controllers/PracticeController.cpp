/*
 * Plays a practice game on the device: it draws a question, judges the tapped answer and tells the
 * screen which state to show next. Each judgement goes to the level helper, whose grade steers the
 * next draw, so the answers set the difficulty. While the tutorial is up, the three should...
 * methods hold the screen back. The question pointer may be null when the bank is empty, and the
 * methods that read answers check for that.
 */
#include "controllers/PracticeController.h"

#include "GlobalNames.h"
#include "data/DataBaseHelper.h"
#include "data/LevelHelper.h"
#include "data/LocalizedString.h"
#include "data/QuestionData.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "scenes/GiveUpConfirmDialog.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/ScreenRouter.h"

namespace {

constexpr float HOME_FADE_SECONDS = 0.5f;

// A question of the current grade or, when that grade has none, of the nearest grade that has
// one, so a bank with gaps never stalls a game.
db::QuestionData* drawQuestion() {
    db::DataBaseHelper* database = db::DataBaseHelper::shared();
    if (db::QuestionData* question = database->get())
        return question;
    const int grade = helper::LevelHelper::shared()->getLevel();
    // The search widens one grade at a time and tries the lower neighbour first: from grade 3 it
    // looks at 2, 4, 1, 5 and so on. Within the first grade that has questions the pick is random.
    for (int distance = 1; distance < db::DataBaseHelper::LEVEL_COUNT; ++distance) {
        for (int candidate : {grade - distance, grade + distance}) {
            auto list = database->questionsByLevel.find(static_cast<uint8_t>(candidate));
            if (list != database->questionsByLevel.end() && !list->second.empty())
                return list->second[static_cast<size_t>(lrand48()) % list->second.size()];
        }
    }
    return nullptr;
}

}  // namespace

PracticeController* PracticeController::create() {
    return new PracticeController();
}

void PracticeController::initialize() {
    auto* user = qozuser::UserData::shared();
    showTutorial = engine::UserDefault::shared().getBoolForKey(global::PREF_HELP_OFFLINE.key,
                                                               global::PREF_HELP_OFFLINE.defaultValue) ||
                   user->forceOfflineTutorial;
    user->offlineScore = 0;
    totalTime = PLAY_TIME;
    // The scene has to be set before this call, because the tutorial layer is created for it and
    // added to it.
    if (showTutorial && scene != nullptr) {
        engine::Node* tutorial = ScreenRouter::shared().createLayer(layers::OFFLINE_TUTORIAL, scene);
        if (tutorial != nullptr) {
            scene->addChild(tutorial, OfflinePlayScene::TUTORIAL_Z_ORDER);
        } else {
            // Without the tutorial nobody would start the clocks: play without it.
            showTutorial = false;
        }
    }
}

void PracticeController::clickedAnswerButton(const std::string& answerText, int remainingSeconds) {
    if (question == nullptr || question->answers.empty())
        return;
    // The first stored answer is the correct one, so the stored order must stay as it is; any
    // shuffling for display has to work on a copy.
    correctAnswer = question->answers.front();
    const bool correct = answerText == correctAnswer;
    helper::LevelHelper::shared()->caculateLevel(correct, remainingSeconds);
    if (scene != nullptr)
        scene->changeGameState(correct ? OfflinePlayScene::RIGHT_ANSWER : OfflinePlayScene::WRONG_ANSWER);
}

void PracticeController::excuteQuestionTimeout() {
    // A timeout counts as a wrong answer given with one second left. The screen's state is not
    // changed from here.
    helper::LevelHelper::shared()->caculateLevel(false, 1);
}

void PracticeController::excuteShowQuestionState() {
    question = drawQuestion();
    if (scene != nullptr)
        scene->changeGameState(OfflinePlayScene::SHOW_QUESTION);
}

void PracticeController::excuteStartGame() {
    excuteShowQuestionState();
}

void PracticeController::excuteCancelGame() {
    if (scene == nullptr)
        return;
    GiveUpConfirmDialog* dialog = GiveUpConfirmDialog::create();
    if (dialog == nullptr)
        return;
    dialog->setContent(LocalizedString("OFFLINE_PRACTIVE_DIALOG_EXIT_CONTENT"));
    // Nothing is reset until the dialog runs this callback. It captures nothing, so it does not
    // depend on this controller still existing.
    dialog->setCallback([] {
        qozuser::UserData::shared()->resetOfflinePlayData();
        ScreenRouter::shared().go(screens::HOME, ScreenTransition::FADE, HOME_FADE_SECONDS);
    });
    dialog->show(scene->getDialogLayer());
}

void PracticeController::excuteWhenResume() {}

// This and the next two answers stay false until the tutorial clears showTutorial, which keeps the
// game from preparing, starting or resuming its timer behind the tutorial.
bool PracticeController::shouldChangeToPrepareStartState() {
    return !showTutorial;
}

bool PracticeController::shouldChangeToStartState() {
    return !showTutorial;
}

bool PracticeController::shouldResumeTimer() {
    return !showTutorial;
}

std::string PracticeController::timeoutAnswer() const {
    // Gives the correct answer's text, or an empty string when no question could be drawn.
    return question != nullptr && !question->answers.empty() ? question->answers.front() : std::string();
}
