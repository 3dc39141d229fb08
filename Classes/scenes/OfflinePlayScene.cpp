/*
 * Runs one offline game, practice or mission, from the intro to the result dialog as a state
 * machine. changeGameState records a state; __updateState, called every frame, picks up a waiting
 * one such as SHOW_QUESTION, moves it on to its shown twin and starts its animations. Callbacks at
 * the end of those animations ask the controller for the next step, after checking that the state
 * has not moved on meanwhile. The controller holds the question, the total time and the answer
 * countdown; two one-second clocks here run the times down, and the buttons hand the chosen text
 * back to it.
 */
#include "scenes/OfflinePlayScene.h"

#include "plugins/GAHelper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "GlobalNames.h"
#include "base/ScreenLayout.h"
#include "base/widget/TintButton.h"
#include "controllers/IController.h"
#include "controllers/MissionController.h"
#include "controllers/PracticeController.h"
#include "data/LocalizedString.h"
#include "data/QuestionData.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "scenes/MissionResultDialog.h"
#include "scenes/PauseDialog.h"
#include "scenes/ResultDialog.h"
#include "scenes/ScreenHooks.h"

using namespace engine;

namespace {

// Scheduler keys.
constexpr char UPDATE_STATE_KEY[] = "OfflinePlayScene::__updateState";
// Each repeating job has its own key, so the answer clock can stop for a verdict while the game
// clock, the time bar and the state check carry on.
constexpr char ANSWER_TICK_KEY[] = "OfflinePlayScene::__answerTick";
constexpr char TOTAL_TICK_KEY[] = "OfflinePlayScene::__totalTimeTick";
constexpr char TIME_BAR_KEY[] = "OfflinePlayScene::__updatePlayTimeBar";
constexpr char SWITCH_TO_QUESTION_KEY[] = "OfflinePlayScene::showQuestionAfterReplay";

constexpr char STAR_STREAK[] = "star_streak.plist";
constexpr const char* ANALYTICS_SCREEN = GAHelper::SCREEN_PRACTIVE;

// A long answer wraps inside its button, clear of the rounded ends, rather than being cut.
constexpr float ANSWER_TITLE_SIDE_MARGIN = 24.f;
constexpr float ANSWER_TITLE_VERTICAL_MARGIN = 4.f;
constexpr float TICK_SECONDS = 1.f;
constexpr float PREPARE_SECONDS = 0.5f;
constexpr float TOP_PANEL_RISE = 800.f;
constexpr float TOP_PANEL_MOVE = 0.2f;
// Long enough for the strip's milestones to land first: the fifth starts at 1.9 s and is in place
// at 2.2 s.
constexpr float QUESTION_PANEL_WAIT = 2.5f;
constexpr float QUESTION_PANEL_FADE = 0.3f;
constexpr float TITLE_FADE = 0.5f;
constexpr float TITLE_HOLD = 1.f;
constexpr float READY_HOLD = 0.5f;
// Must stay shorter than TICK_SECONDS: the next tick stops the label's actions and would cancel a
// countdown step still waiting.
constexpr float ANSWER_TICK_DELAY = 0.2f;
// Compared with the value before the tick, so the label first spins as 4 turns into 3.
constexpr int ANSWER_SPIN_BELOW = 5;
constexpr float MILESTONE_MOVE = 0.2f;
constexpr uint8_t LOCKED_OPACITY = 150;
constexpr uint8_t FLASH_OPACITY = 150;
constexpr float SHAKE_RISE = 10.f;
// Where the milestones sit, as parts of the strip's width.
constexpr float MILESTONE_FIRST = 0.2f;
// With the first at 0.2, a strip 1000 wide puts the milestones at 200, 350, 500, 650, 800 and 950.
constexpr float MILESTONE_STEP = 0.15f;

template <typename T>
T* below(Node* root, const char* name) {
    // A null root gives null, so the children of a missing panel simply come out missing too and
    // lookups can be chained without a test in between.
    return root != nullptr ? ui::Helper::find<T>(root, name) : nullptr;
}

ui::TextBMFont* secondsLabelOf(Sprite* milestone) {
    // The layout's child with tag 1 holds the seconds; a child of another type counts as none.
    return milestone != nullptr ? dynamic_cast<ui::TextBMFont*>(milestone->getChildByTag(1)) : nullptr;
}

void fadeInAfter(Node* node, float wait, float fade) {
    if (node == nullptr)
        return;
    // Made visible at opacity 0 first, since a fade changes the opacity and would show nothing on
    // a hidden node.
    node->setVisible(true);
    node->setOpacity(0);
    node->runAction(Sequence::create(DelayTime::create(wait), FadeIn::create(fade)));
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

Scene* OfflinePlayScene::createScene(IController* controller, const char* screenName) {
    auto* screen = new OfflinePlayScene();
    // A failed build is logged and the scene is still returned, so the layout pointers may be null
    // for the whole life of the screen. That is why the steps below test them before use.
    if (!screen->initWithController(controller))
        engine::log("OfflinePlayScene: the screen could not be built");
    Scene* scene = BaseScene::wrapInScene(screen, screenName);
    // Gives up the reference from new; from here the wrapping scene has to keep the screen alive.
    screen->release();
    return scene;
}

// Takes over the caller's reference to the controller: nothing here retains it, yet the destructor
// releases it. The controller is set up even when the layout failed to load.
bool OfflinePlayScene::initWithController(IController* newController) {
    controller = newController;
    const bool loaded = BaseScene::init() && __loadLayout();
    if (controller != nullptr) {
        controller->scene = this;
        // The back pointer is set before initialize(), so the controller can reach the screen from
        // there, and totalTime is read after it, so a value set during initialize() counts.
        controller->initialize();
        gameTimeLeft = controller->totalTime;
    }
    if (gameClockLabel != nullptr)
        gameClockLabel->setString(__formatPlayTime());
    return loaded;
}

OfflinePlayScene::~OfflinePlayScene() {
    // The scheduled lambdas capture this, so none of them may outlive the screen.
    Director::shared().getScheduler()->unscheduleAllForTarget(this);
    if (controller != nullptr) {
        // Cleared before the release because someone else may still hold the controller, which
        // would then point at a destroyed screen.
        controller->scene = nullptr;
        controller->release();
    }
    for (ui::Button* button : answerButtons)
        button->release();
    // Scrolling changes the order of this list but not its contents, so each milestone retained in
    // __loadLayout is released once. loadedMilestones holds the same pointers without a reference
    // of its own.
    for (Sprite* milestone : milestones)
        milestone->release();
}

// Finds the layout's nodes, keeps the positions and sizes the animations return to, and hides what
// the intro or a question will bring up. Only a missing panel counts as failure; a missing child
// leaves its pointer null or its list shorter.
bool OfflinePlayScene::__loadLayout() {
    Node* panel = takeLayoutPanel(this, LAYOUT, "Panel_4", "OfflinePlayScene");
    if (panel == nullptr)
        return false;
    const Size visible = Director::shared().getVisibleSize();

    for (const char* name : {"Button_1", "Button_1_0", "Button_1_1", "Button_1_2"}) {
        auto* button = below<ui::Button>(panel, name);
        if (button == nullptr)
            continue;
        TintButton::initExtra(button);
        button->addClickEventListener([this, button](Ref*) { __clickedAnswerButton(button); });
        button->retain();
        answerButtons.push_back(button);
        // One size serves all the buttons, that of the last one found. It is set again after every
        // picture swap so a new texture cannot change the button's size.
        answerButtonSize = button->getContentSize();
        if (auto* title = button->getTitleRenderer())
            title->setTextAreaSize(Size(answerButtonSize.width - 2 * ANSWER_TITLE_SIDE_MARGIN,
                                        answerButtonSize.height - 2 * ANSWER_TITLE_VERTICAL_MARGIN));
    }
    timelinePanel = below<Node>(panel, "Panel_3");
    for (int i = 1; i <= MILESTONE_COUNT; ++i) {
        const std::string name = "miletone_" + std::to_string(i);
        auto* milestone = below<Sprite>(panel, name.c_str());
        if (milestone == nullptr)
            continue;
        // Spread over the strip as wide as the screen: five in view, the sixth waiting at the right.
        if (timelinePanel != nullptr)
            milestone->setPositionX(timelinePanel->getContentSize().width *
                                    (MILESTONE_FIRST + MILESTONE_STEP * static_cast<float>(i - 1)));
        // Retained because the lists keep raw pointers; the destructor gives the references back.
        milestone->retain();
        milestones.push_back(milestone);
        // milestoneX is indexed by place on the strip, not by milestone: it stays as it is when
        // the milestones later change order.
        milestoneX.push_back(milestone->getPositionX());
        loadedMilestones.push_back(milestone);
    }
    questionLabel = below<ui::Text>(panel, "Text_1");
    questionPanel = below<Node>(panel, "Panel_2");
    answerClockLabel = below<ui::TextBMFont>(questionPanel, "BitmapFontLabel_2");
    topPanel = below<Node>(panel, "Panel_1");
    gameClockLabel = below<ui::TextBMFont>(topPanel, "BitmapFontLabel_3");
    gameTimeBar = below<ui::LoadingBar>(topPanel, "LoadingBar_1");
    timelineStart = below<Node>(timelinePanel, "icon_start_2");
    timelineEnd = below<Node>(timelinePanel, "icon_final_3");
    timelineBar = below<Node>(timelinePanel, "Image_1");
    scorePanel = below<Node>(panel, "right_ans_bg_1");
    scoreLabel = below<ui::TextBMFont>(scorePanel, "BitmapFontLabel_1");
    titleLabel = below<ui::Text>(panel, "question_number_text_1");
    flashPanel = below<Node>(panel, "Panel_5");
    if (auto* giveUp = below<ui::Button>(topPanel, "Button_2")) {
        TintButton::initExtra(giveUp);
        giveUp->addClickEventListener([this](Ref*) {
            if (controller != nullptr)
                controller->excuteCancelGame();
        });
    }
    if (auto* background = below<Node>(panel, "game_bg_1"))
        background->setPositionX(visible.width / 2);
    if (topPanel != nullptr) {
        // Widened to the screen and laid out again before its position is taken as the resting
        // place for the slide-in and for resumeGame.
        topPanel->setContentSize(Size(visible.width, topPanel->getContentSize().height));
        ui::Helper::doLayout(topPanel);
        topPanelPosition = topPanel->getPosition();
    }
    if (timelineBar != nullptr) {
        // The bar spans nine tenths of the screen: 900 on a screen 1000 wide.
        timelineBarSize = Size(visible.width * 0.9f, timelineBar->getContentSize().height);
        timelineBar->setContentSize(timelineBarSize);
    }
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (Node* node : {timelinePanel, scorePanel, questionPanel, static_cast<Node*>(titleLabel),
                       static_cast<Node*>(questionLabel), topPanel, flashPanel}) {
        if (node != nullptr)
            node->setVisible(false);
    }
    for (ui::Button* button : answerButtons)
        button->setVisible(false);
    if (gameTimeBar != nullptr)
        gameTimeBar->setPercent(0);
    return true;
}

// ---- on display -------------------------------------------------------------------------------

void OfflinePlayScene::onEnter() {
    BaseScene::onEnter();
    // Practice alone is logged here, and only when a logging hook is installed.
    if (isPractice() && screenhooks::current().logScreen)
        screenhooks::current().logScreen(ANALYTICS_SCREEN);
    SoundHelper::shared()->playBackgroundMusic(global::MUSIC_OFFLINE);
}

void OfflinePlayScene::onEnterTransitionDidFinish() {
    BaseScene::onEnterTransitionDidFinish();
    // The intro plays once. A later return to this scene finds another state and just starts the
    // state check again, which onExit had stopped.
    if (gameState == NONE) {
        changeGameState(INIT);
        if (topPanel != nullptr) {
            topPanel->setVisible(true);
            // Starts 800 points plus its own height up and drops to the resting place in 0.2 s.
            topPanel->setPosition(Vec2(topPanelPosition.x, topPanel->getContentSize().height + TOP_PANEL_RISE));
            topPanel->runAction(MoveTo::create(TOP_PANEL_MOVE, topPanelPosition));
        }
        if (scoreLabel != nullptr)
            scoreLabel->setString("0");
        if (scorePanel != nullptr) {
            scorePanel->setVisible(true);
            scorePanel->setOpacity(0);
            scorePanel->setScale(1.2f);
            scorePanel->runAction(Sequence::create(DelayTime::create(0.3f),
                                                   Spawn::create(ScaleTo::create(0.2f, 1.f), FadeIn::create(0.2f))));
        }
        __startTimeline();
        // Shared by both branches below, so a missing question panel does not stop the game from
        // starting. When the controller declines PREPARE_START, the screen stays in COMPLETE_INIT,
        // which __updateState ignores, until something else sets a state.
        auto afterIntro = CallFunc::create([this] {
            changeGameState(COMPLETE_INIT);
            if (controller != nullptr && controller->shouldChangeToPrepareStartState())
                changeGameState(PREPARE_START);
        });
        if (questionPanel != nullptr) {
            questionPanel->setVisible(true);
            questionPanel->setOpacity(0);
            questionPanel->runAction(Sequence::create(DelayTime::create(QUESTION_PANEL_WAIT),
                                                      FadeIn::create(QUESTION_PANEL_FADE), afterIntro));
        } else {
            runAction(Sequence::create(DelayTime::create(QUESTION_PANEL_WAIT), afterIntro));
        }
    }
    __scheduleUpdateState();
}

void OfflinePlayScene::onExit() {
    Director::shared().getScheduler()->unschedule(UPDATE_STATE_KEY, this);
    BaseScene::onExit();
}

void OfflinePlayScene::pauseToBackground() {
    if (isPractice()) {
        // Relies on the order of GameState: SHOW_QUESTION, SHOWED_QUESTION and
        // COMPLETE_SHOW_QUESTION are neighbours. During the intro, a verdict or the end, practice
        // is not paused.
        if (gameState < SHOW_QUESTION || gameState > COMPLETE_SHOW_QUESTION)
            return;
        // The guide holds the clocks of the first question; the pause dialog's resume would
        // start them under it.
        if (controller != nullptr && !controller->shouldResumeTimer())
            return;
        __clearWhenPause();
        // The question's title must not bring the answers up behind the pause dialog.
        if (titleLabel != nullptr)
            titleLabel->stopAllActions();
        // Freezes the state itself: a SHOW_QUESTION still waiting stays waiting behind the dialog,
        // and resumeGame accounts for it.
        Director::shared().getScheduler()->unschedule(UPDATE_STATE_KEY, this);
        if (PauseDialog* dialog = PauseDialog::create())
            dialog->show(this);
        return;
    }
    // A mission: the server's clock runs on; the rejoin after coming back restores the screen.
    __clearWhenPause();
}

void OfflinePlayScene::resumeFromBackground() {
    if (controller != nullptr)
        controller->excuteWhenResume();
}

// ---- state --------------------------------------------------------------------------------------

const char* OfflinePlayScene::getStateDescription(int8_t state) {
    // Indexed by the GameState value, so the names must keep the order of the enum and end with
    // GAME_OVERED.
    static const char* const DESCRIPTIONS[] = {
        "None",
        "Init",
        "Complete init",
        "Prepare start",
        "Start",
        "Started",
        "Continous",
        "Continoused",
        "Show Question",
        "Showed Question",
        "Complete show question",
        "Right answer",
        "Righted answer",
        "Wrong answer",
        "Wronged answer",
        "Time out",
        "Timeed out",
        "Game over",
        "Game overed",
    };
    // Guards the array: anything outside it reads as "None".
    if (state < 0 || state > GAME_OVERED)
        return "None";
    return DESCRIPTIONS[state];
}

// Does not test whether the move makes sense, and the work of a waiting state starts at the next
// state check, not inside this call. Setting the same waiting state twice before that check runs
// its step once.
void OfflinePlayScene::changeGameState(GameState state) {
    engine::log("%s --> %s", getStateDescription(gameState), getStateDescription(state));
    gameState = state;
}

// Decided by the controller's type, so a screen without a controller counts as a mission.
bool OfflinePlayScene::isPractice() const {
    return dynamic_cast<PracticeController*>(controller) != nullptr;
}

void OfflinePlayScene::__scheduleUpdateState() {
    // Interval 0 means every frame.
    Director::shared().getScheduler()->schedule([this](float dt) { __updateState(dt); }, this, 0.f, false,
                                                UPDATE_STATE_KEY);
}

// In most cases the state is moved on before the step is shown, because the step may set a state
// itself. Without a title label, for example, __showQuestionState goes straight to
// COMPLETE_SHOW_QUESTION; marking SHOWED_QUESTION afterwards would overwrite that and taps would
// be ignored.
void OfflinePlayScene::__updateState(float dt) {
    switch (gameState) {
        case PREPARE_START:
            // Adds up frame times: at 0.1 s a frame the state changes once the sum passes 0.5 s,
            // whatever the frame rate.
            prepareElapsed += dt;
            if (prepareElapsed > PREPARE_SECONDS) {
                // The old score has to go before the first right answer of this game adds to it.
                qozuser::UserData::shared()->resetOfflinePlayData();
                changeGameState(START);
            }
            break;
        case START:
            questionNumber = 0;
            changeGameState(STARTED);
            __showStartState();
            break;
        case CONTINOUS:
            questionNumber = 0;
            changeGameState(CONTINOUSED);
            // The bar's job was removed at the end of the last game, so a new game has to start it
            // again.
            __schedulePlayTimeBar();
            __showContinousState();
            break;
        case SHOW_QUESTION:
            changeGameState(SHOWED_QUESTION);
            __showQuestionState();
            break;
        case RIGHT_ANSWER:
            changeGameState(RIGHTED_ANSWER);
            __showRightAnswerState();
            break;
        case WRONG_ANSWER:
            changeGameState(WRONGED_ANSWER);
            __showWrongAnswerState();
            break;
        case TIME_OUT:
            changeGameState(TIMEED_OUT);
            __showTimeoutState();
            break;
        case GAME_OVER: {
            // The answer clock is not in the list below because __showGameOverState stops it by
            // locking the answers. With the state check gone too, a later changeGameState has no
            // effect until continuePlay schedules it again.
            __showGameOverState();
            changeGameState(GAME_OVERED);
            Scheduler* scheduler = Director::shared().getScheduler();
            scheduler->unschedule(TOTAL_TICK_KEY, this);
            scheduler->unschedule(TIME_BAR_KEY, this);
            scheduler->unschedule(UPDATE_STATE_KEY, this);
            break;
        }
        default:
            break;
    }
}

void OfflinePlayScene::continuePlay() {
    changeGameState(CONTINOUS);
    // Needed because the end of the last game removed the state check; without it CONTINOUS would
    // never be picked up.
    __scheduleUpdateState();
}

// Takes over the numbers and redraws the clock without starting anything. The question number
// matters for the strip, as it decides which milestone the next verdict marks.
void OfflinePlayScene::restoreFromServer(int gameSecondsLeft, int number) {
    gameTimeLeft = gameSecondsLeft;
    questionNumber = number;
    if (gameClockLabel != nullptr)
        gameClockLabel->setString(__formatPlayTime());
}

// Puts the screen straight into the state of an open question, whatever animation was cut short,
// then starts the clocks. Everything is set to its final place, scale and opacity from stored
// values, so it works both after a pause and after a rejoin. A finished game is left alone.
void OfflinePlayScene::resumeGame() {
    if (gameState == GAME_OVER || gameState == GAME_OVERED)
        return;
    // Paused before the question's title came up: this question is counted now.
    if (gameState == SHOW_QUESTION)
        ++questionNumber;
    if (topPanel != nullptr) {
        // A slide-in still running would otherwise go on moving the panel after it has been put in
        // place.
        topPanel->stopAllActions();
        topPanel->setPosition(topPanelPosition);
        topPanel->setVisible(true);
    }
    if (scorePanel != nullptr) {
        scorePanel->setVisible(true);
        scorePanel->setOpacity(255);
        scorePanel->setScale(1.f);
    }
    if (scoreLabel != nullptr)
        scoreLabel->setString(std::to_string(qozuser::UserData::shared()->offlineScore));
    if (questionPanel != nullptr) {
        questionPanel->setVisible(true);
        questionPanel->setOpacity(255);
    }
    for (size_t i = 0; i < milestones.size(); ++i) {
        // Earlier verdicts are not stored, so the whole strip goes back to open questions.
        __resetMilestone(milestones[i]);
        milestones[i]->setVisible(i < SHOWN_MILESTONES);
        milestones[i]->setOpacity(255);
        milestones[i]->setPositionX(milestoneX[i]);
    }
    if (timelinePanel != nullptr)
        timelinePanel->setVisible(true);
    if (titleLabel != nullptr)
        titleLabel->setVisible(false);
    if (questionLabel != nullptr && controller != nullptr && controller->question != nullptr) {
        questionLabel->stopAllActions();
        questionLabel->setString(controller->question->content);
        questionLabel->setVisible(true);
        questionLabel->setOpacity(255);
    }
    if (answerClockLabel != nullptr && controller != nullptr)
        answerClockLabel->setString(std::to_string(controller->answerTimeLeft.load()));
    if (gameClockLabel != nullptr)
        gameClockLabel->setString(__formatPlayTime());
    // Shuffles again, so the answers may stand in another order than before the pause. That does
    // no harm, as taps and verdicts go by the answer's text.
    __fillAnswerButtons();
    for (ui::Button* button : answerButtons) {
        if (!button->isVisible())
            continue;
        button->stopAllActions();
        button->setOpacity(255);
        // The fill resets opacity but not scale, and an entry stopped part-way may have left a
        // button at 0.8 or 1.1.
        button->setScale(1.f);
    }
    if (gameState != COMPLETE_SHOW_QUESTION)
        changeGameState(COMPLETE_SHOW_QUESTION);
    __startAnswerTimer();
    __resumePlayTimer();
    // A pause before the first question's title means this job was never started, so it is
    // scheduled here as well.
    __schedulePlayTimeBar();
    __scheduleUpdateState();
}

// ---- clocks -------------------------------------------------------------------------------------

void OfflinePlayScene::__startAnswerTimer() {
    Director::shared().getScheduler()->schedule([this](float dt) { __answerTick(dt); }, this, TICK_SECONDS, false,
                                                ANSWER_TICK_KEY);
}

// Leaves the game clock running, so time spent on a verdict still counts against the game.
void OfflinePlayScene::__stopAnswerTimer() {
    Director::shared().getScheduler()->unschedule(ANSWER_TICK_KEY, this);
}

void OfflinePlayScene::__resumePlayTimer() {
    Director::shared().getScheduler()->schedule([this](float dt) { __totalTimeTick(dt); }, this, TICK_SECONDS, false,
                                                TOTAL_TICK_KEY);
}

void OfflinePlayScene::__pausePlayTimer() {
    Director::shared().getScheduler()->unschedule(TOTAL_TICK_KEY, this);
}

// The counterpart of __clearWhenPause: starts both clocks and touches neither the state nor what
// is on screen.
void OfflinePlayScene::__restoreWhenResume() {
    __startAnswerTimer();
    __resumePlayTimer();
}

void OfflinePlayScene::__clearWhenPause() {
    __stopAnswerTimer();
    __pausePlayTimer();
}

bool OfflinePlayScene::isAnswerClockRunning() const {
    // The scheduler takes a non-const target as its lookup key; the screen is not changed by the
    // question.
    return Director::shared().getScheduler()->isScheduled(ANSWER_TICK_KEY, const_cast<OfflinePlayScene*>(this));
}

bool OfflinePlayScene::isGameClockRunning() const {
    return Director::shared().getScheduler()->isScheduled(TOTAL_TICK_KEY, const_cast<OfflinePlayScene*>(this));
}

// Plays the pulse each second and takes the second off 0.2 s into it. The label carries the delay,
// so without a label there is no countdown.
void OfflinePlayScene::__answerTick(float) {
    if (controller == nullptr || answerClockLabel == nullptr)
        return;
    // The value moves a little after the pulse starts, as the label swells.
    const int before = controller->answerTimeLeft;
    // Scale and rotation are reset along with the actions, or a pulse or spin cut short would
    // leave the label swollen or tilted.
    answerClockLabel->stopAllActions();
    answerClockLabel->setScale(1.f);
    answerClockLabel->setRotation(0);
    answerClockLabel->runAction(
        Sequence::create(ScaleTo::create(0.1f, 1.2f), DelayTime::create(0.2f), ScaleTo::create(0.2f, 1.f)));
    if (before < ANSWER_SPIN_BELOW)
        answerClockLabel->runAction(RotateBy::create(0.2f, 360.f));
    // A separate action beside the pulse and the spin, so its delay does not depend on theirs.
    answerClockLabel->runAction(Sequence::create(DelayTime::create(ANSWER_TICK_DELAY), CallFunc::create([this] {
                                                     // In the 0.2 s since the tick a verdict or the end
                                                     // may have come; a closed question must neither lose
                                                     // a second nor time out.
                                                     if (controller == nullptr || gameState != COMPLETE_SHOW_QUESTION)
                                                         return;
                                                     // The result of the decrement is used rather than a
                                                     // second read, so the label and the test below agree
                                                     // on one value.
                                                     const int left = --controller->answerTimeLeft;
                                                     answerClockLabel->setString(std::to_string(left < 0 ? 0 : left));
                                                     // From 1 the label shows 0, the clock stops, and the
                                                     // next state check plays the time-out.
                                                     if (left <= 0) {
                                                         __stopAnswerTimer();
                                                         changeGameState(TIME_OUT);
                                                     }
                                                 })));
}

void OfflinePlayScene::__totalTimeTick(float) {
    // Runs on below zero in a mission, which is not ended here; the display and the bar clamp it
    // to 0.
    --gameTimeLeft;
    if (gameTimeLeft >= 0 && gameClockLabel != nullptr)
        gameClockLabel->setString(__formatPlayTime());
    __updatePlayTimeBar(0);
    // Practice ends itself when the game clock reaches 0. The state test keeps later ticks from
    // asking for the end, and so for a second result dialog, again.
    if (gameTimeLeft < 1 && isPractice() && gameState != GAME_OVER && gameState != GAME_OVERED) {
        __stopAnswerTimer();
        changeGameState(GAME_OVER);
    }
}

void OfflinePlayScene::__schedulePlayTimeBar() {
    Director::shared().getScheduler()->schedule([this](float t) { __updatePlayTimeBar(t); }, this, 0.f, false,
                                                TIME_BAR_KEY);
}

void OfflinePlayScene::__updatePlayTimeBar(float) {
    // totalTime is the divisor below, so a zero or negative one leaves the bar as it is.
    if (gameTimeBar == nullptr || controller == nullptr || controller->totalTime <= 0)
        return;
    const int left = gameTimeLeft < 0 ? 0 : gameTimeLeft;
    // The bar fills as time passes: with 90 of 120 seconds left it stands at 25 percent.
    gameTimeBar->setPercent((1.f - static_cast<float>(left) / static_cast<float>(controller->totalTime)) * 100.f);
}

std::string OfflinePlayScene::formatPlayTime(int t) {
    const int seconds = t % 60;
    char text[32];
    // Seconds below ten get a zero in front: 65 gives 1 and 5, printed as "01:05".
    std::snprintf(text, sizeof text, "0%d:%s%d", t / 60, seconds > 9 ? "" : "0", seconds);
    return text;
}

std::string OfflinePlayScene::__formatPlayTime() const {
    return formatPlayTime(gameTimeLeft < 0 ? 0 : gameTimeLeft);
}

// ---- the steps of a game ------------------------------------------------------------------------

void OfflinePlayScene::__startTimeline() {
    // Sets the strip up for the intro: the bar grows from nothing, both ends fade in, then the
    // milestones drop in one after another.
    for (Sprite* milestone : milestones)
        __resetMilestone(milestone);
    if (timelinePanel != nullptr)
        timelinePanel->setVisible(true);
    if (timelineBar != nullptr) {
        timelineBar->setScaleX(0.f);
        timelineBar->runAction(Sequence::create(DelayTime::create(0.8f), ScaleTo::create(0.3f, 1.f, 1.f)));
    }
    fadeInAfter(timelineStart, 0.6f, 0.2f);
    fadeInAfter(timelineEnd, 0.6f, 0.2f);
    for (size_t i = 0; i < milestones.size(); ++i) {
        Sprite* milestone = milestones[i];
        milestone->setVisible(false);
        if (i >= SHOWN_MILESTONES)
            continue;
        // Taken before the drop lifts the milestone by 100 points, and passed by value, as the
        // callback runs after this loop is over.
        const Vec2 home(milestoneX[i], milestone->getPosition().y);
        milestone->setPosition(home);
        milestone->runAction(Sequence::create(DelayTime::create(1.5f + 0.1f * static_cast<float>(i)),
                                              CallFunc::create([milestone, home] {
                                                  // Shown only when its turn comes, transparent and
                                                  // raised, so nothing flashes at the final place
                                                  // before the drop.
                                                  milestone->setVisible(true);
                                                  milestone->setOpacity(0);
                                                  milestone->setPosition(Vec2(home.x, home.y + 100.f));
                                              }),
                                              Spawn::create(MoveTo::create(0.3f, home), FadeIn::create(0.3f))));
    }
}

void OfflinePlayScene::__showStartState() {
    questionNumber = 0;
    // Without a title there is nothing to animate, so the controller is asked at once; with one it
    // is asked after 0.5 s of fade and 0.5 s of hold.
    if (titleLabel == nullptr) {
        if (controller != nullptr && controller->shouldChangeToStartState())
            controller->excuteStartGame();
        return;
    }
    titleLabel->setString(LocalizedString("PLAYING_READY"));
    titleLabel->setVisible(true);
    titleLabel->setOpacity(0);
    titleLabel->setScale(0.5f);
    titleLabel->runAction(Sequence::create(Spawn::create(FadeIn::create(TITLE_FADE), ScaleTo::create(TITLE_FADE, 1.f)),
                                           DelayTime::create(READY_HOLD), CallFunc::create([this] {
                                               if (controller != nullptr && controller->shouldChangeToStartState())
                                                   controller->excuteStartGame();
                                           })));
}

// First half of a question: clears the old one away, counts the new one and shows its title for
// 1.5 s. __showQuestionContent does the second half, and the clocks and the taps wait for it.
void OfflinePlayScene::__showQuestionState() {
    // Practice with no game time left gets no further question, and the number is not raised.
    if (isPractice() && gameTimeLeft < 1)
        return;
    __schedulePlayTimeBar();
    if (answerClockLabel != nullptr)
        answerClockLabel->setString(std::to_string(IController::ANSWER_TIME));
    if (questionLabel != nullptr)
        questionLabel->setVisible(false);
    for (ui::Button* button : answerButtons)
        button->setVisible(false);
    // Forgotten here, or a verdict that comes without a tap would paint the button chosen for the
    // last question.
    clickedButton = nullptr;
    ++questionNumber;
    if (titleLabel == nullptr) {
        __showQuestionContent();
        return;
    }
    char title[128];
    // The localized text is itself the format and must take exactly one int. A text longer than
    // the buffer is cut.
    std::snprintf(title, sizeof title, LocalizedString("PLAYING_QUESTION_TITLE").c_str(), questionNumber);
    // A title still fading from before would otherwise call __showQuestionContent early.
    titleLabel->stopAllActions();
    titleLabel->setString(title);
    titleLabel->setVisible(true);
    titleLabel->setOpacity(0);
    titleLabel->runAction(
        Sequence::create(FadeIn::create(TITLE_FADE), DelayTime::create(TITLE_HOLD), CallFunc::create([this] {
                             // A verdict or the end may have come meanwhile.
                             if (gameState == SHOWED_QUESTION)
                                 __showQuestionContent();
                         })));
}

void OfflinePlayScene::__showQuestionContent() {
    if (titleLabel != nullptr)
        titleLabel->setVisible(false);
    if (answerClockLabel != nullptr)
        answerClockLabel->setRotation(0);
    if (controller == nullptr)
        return;
    // The countdown is refilled only now, after the title, so reading the title costs no answer
    // time.
    controller->answerTimeLeft = IController::ANSWER_TIME;
    // Without a question the state stays SHOWED_QUESTION, so no clock starts and taps are ignored.
    if (controller->question == nullptr) {
        engine::log("questionData Object is null");
        return;
    }
    engine::log("Question: %s", controller->question->content.c_str());
    if (questionLabel != nullptr) {
        questionLabel->stopAllActions();
        questionLabel->setString(controller->question->content);
        questionLabel->setVisible(true);
        questionLabel->setOpacity(255);
    }
    __fillAnswerButtons();
    for (size_t i = 0; i < answerButtons.size(); ++i) {
        ui::Button* button = answerButtons[i];
        if (!button->isVisible())
            continue;
        // The buttons enter 0.05 s apart: the fourth starts at 0.15 s and is at full size by 0.3
        // s.
        button->setOpacity(0);
        button->setScale(0.8f);
        button->runAction(Sequence::create(DelayTime::create(0.05f * static_cast<float>(i)),
                                           Spawn::create(FadeIn::create(0.1f), ScaleTo::create(0.1f, 1.1f)),
                                           ScaleTo::create(0.05f, 1.f)));
    }
    // Set while the buttons are still coming in, so a quick tap already counts; the steps that
    // follow a tap therefore have to reset the scale.
    changeGameState(COMPLETE_SHOW_QUESTION);
    // The controller may hold the clocks back; then the question is open but no time runs until
    // something else starts them.
    if (controller->shouldResumeTimer()) {
        __startAnswerTimer();
        __resumePlayTimer();
    }
}

void OfflinePlayScene::__fillAnswerButtons() {
    if (controller == nullptr || controller->question == nullptr)
        return;
    // A copy, so the shuffle leaves the controller's question in its own order.
    std::vector<std::string> answers = controller->question->answers;
    // Swaps each answer with a random one at or before its place: the second picks from the first
    // two, the third from the first three. A swap with itself is allowed, so an answer may stay
    // put.
    for (size_t i = 1; i < answers.size(); ++i)
        std::swap(answers[i], answers[static_cast<size_t>(lrand48()) % (i + 1)]);
    for (size_t i = 0; i < answerButtons.size(); ++i) {
        ui::Button* button = answerButtons[i];
        button->stopAllActions();
        // Spare buttons are hidden: with two answers, the third and fourth button disappear. Later
        // steps use visibility to tell which buttons take part.
        if (i >= answers.size()) {
            button->setVisible(false);
            continue;
        }
        // Undoes what the last verdict left: the right or wrong picture, the disabled touch and
        // the faded opacity.
        button->loadTextureNormal(global::PICTURE_ANSWER_NORMAL, ui::TextureResType::PLIST);
        button->setContentSize(answerButtonSize);
        button->setTouchEnabled(true);
        button->setColor(Color3B(255, 255, 255));
        button->setTitleText(answers[i]);
        button->setVisible(true);
        button->setOpacity(255);
    }
}

// A tap is a request, not a verdict: the state stays COMPLETE_SHOW_QUESTION until the controller
// answers. Until then the touch lock, not the state, is what stops a second tap.
void OfflinePlayScene::__clickedAnswerButton(ui::Button* button) {
    if (gameState != COMPLETE_SHOW_QUESTION || controller == nullptr)
        return;
    __lockAnswers();
    // Remembered before the controller is told, because the verdict steps paint this button.
    clickedButton = button;
    controller->clickedAnswerButton(button->getTitleText(), controller->answerTimeLeft);
}

// Takes back the lock of a tap that led to no verdict, so the player can choose again. Once a
// verdict has changed the state it does nothing.
void OfflinePlayScene::reopenAnswers() {
    if (gameState != COMPLETE_SHOW_QUESTION)
        return;
    clickedButton = nullptr;
    for (ui::Button* button : answerButtons) {
        if (!button->isVisible())
            continue;
        // Stops the fade to the locked opacity, which would otherwise run against the fade back.
        button->stopAllActions();
        button->setScale(1.f);
        button->setTouchEnabled(true);
        button->runAction(FadeTo::create(0.1f, 255));
    }
    // The lock stopped the clock, and it goes on from the seconds that were left; one already
    // running is not started anew.
    if (!isAnswerClockRunning())
        __startAnswerTimer();
}

// Called for a tap and again by every verdict and by the end, since a time-out or the end of the
// game comes without a tap.
void OfflinePlayScene::__lockAnswers() {
    for (ui::Button* button : answerButtons) {
        button->setTouchEnabled(false);
        if (button->isVisible())
            button->runAction(FadeTo::create(0.2f, LOCKED_OPACITY));
    }
    __stopAnswerTimer();
}

// Looks the answer up by text, as the shuffle makes positions meaningless. Hidden buttons may
// still carry a title from an earlier question, so they are skipped. Returns null when nothing
// matches, which the callers pass on.
ui::Button* OfflinePlayScene::__buttonShowing(const std::string& answer) const {
    if (answer.empty())
        return nullptr;
    for (ui::Button* button : answerButtons)
        if (button->isVisible() && button->getTitleText() == answer)
            return button;
    return nullptr;
}

// Reveals the right answer: waits, swaps the picture while transparent, fades in for 0.1 s, stays,
// then fades out for 0.2 s. The time-out's 0.8 and 1.5 s make 2.6 s in all, over before the
// question text starts to fade at 3 s.
void OfflinePlayScene::__markRight(ui::Button* button, float wait, float stay) {
    if (button == nullptr)
        return;
    // A fast tap may stop the buttons' entry part-way.
    button->stopAllActions();
    button->setScale(1.f);
    button->runAction(Sequence::create(DelayTime::create(wait), CallFunc::create([this, button] {
                                           button->loadTextureNormal(global::PICTURE_ANSWER_RIGHT,
                                                                     ui::TextureResType::PLIST);
                                           button->setContentSize(answerButtonSize);
                                           button->setOpacity(0);
                                       }),
                                       FadeIn::create(0.1f), DelayTime::create(stay), FadeOut::create(0.2f)));
}

// A null keep fades every visible button, which is what happens when no right button was found or
// no tap was made.
void OfflinePlayScene::__fadeOthers(ui::Button* keep, float wait) {
    for (ui::Button* button : answerButtons) {
        if (button == keep || !button->isVisible())
            continue;
        button->runAction(Sequence::create(DelayTime::create(wait), FadeOut::create(0.2f)));
    }
}

void OfflinePlayScene::__shakeAndFlash() {
    SoundHelper::shared()->vibrateSmall();
    if (Scene* running = Director::shared().getRunningScene()) {
        // The scene returns to where it stood, not to zero, in case it is placed elsewhere.
        const Vec2 home = running->getPosition();
        running->runAction(
            Sequence::create(EaseElasticOut::create(MoveTo::create(0.06f, Vec2(home.x, home.y + SHAKE_RISE))),
                             MoveTo::create(0.02f, home)));
    }
    if (flashPanel != nullptr) {
        flashPanel->stopAllActions();
        flashPanel->setVisible(true);
        flashPanel->setOpacity(FLASH_OPACITY);
        // Hidden once the fade is over, back to how __loadLayout left it.
        flashPanel->runAction(Sequence::create(FadeOut::create(0.6f), Hide::create()));
    }
}

void OfflinePlayScene::__showRightAnswerState() {
    auto* user = qozuser::UserData::shared();
    // The stored score rises at once, while the label follows 2.7 s later, when the game may
    // already be on the next question's title.
    user->offlineScore += 1;
    __lockAnswers();
    SoundHelper::shared()->play(global::SOUND_USER_CORRECT);
    // A right verdict may come with no remembered tap; then no button is painted and all of them
    // fade.
    if (clickedButton != nullptr) {
        ui::Button* button = clickedButton;
        // Cancels the lock's fade, or the chosen button would keep dimming while it is shown as
        // right.
        button->stopAllActions();
        button->setScale(1.f);
        button->loadTextureNormal(global::PICTURE_ANSWER_RIGHT, ui::TextureResType::PLIST);
        button->setContentSize(answerButtonSize);
        button->setOpacity(255);
        if (ParticleSystemQuad* streak = ParticleSystemQuad::create(STAR_STREAK)) {
            // The streak crosses the button from left to right in half a second and then removes
            // itself.
            streak->setPosition(Vec2(0, answerButtonSize.height / 2));
            button->addChild(streak, 10);
            streak->runAction(Sequence::create(
                MoveTo::create(0.5f, Vec2(answerButtonSize.width, answerButtonSize.height / 2)), RemoveSelf::create()));
        }
        button->runAction(Sequence::create(DelayTime::create(1.f), FadeOut::create(0.3f)));
    }
    __fadeOthers(clickedButton, 0.8f);
    __updateTimeline(true, 0.5f);
    if (scorePanel != nullptr) {
        scorePanel->runAction(Sequence::create(DelayTime::create(2.2f), ScaleTo::create(0.2f, 1.4f),
                                               ScaleTo::create(0.2f, 1.f), DelayTime::create(0.2f)));
    }
    if (scoreLabel != nullptr) {
        scoreLabel->runAction(
            Sequence::create(DelayTime::create(2.5f), RotateBy::create(0.2f, 360.f), CallFunc::create([this] {
                                 // The score is read when the callback runs, so the label shows
                                 // the value stored at that moment.
                                 scoreLabel->setString(std::to_string(qozuser::UserData::shared()->offlineScore));
                             })));
    }
    // This fade also drives the game on: after 1.6 s its callback asks for the next question.
    if (questionLabel != nullptr) {
        questionLabel->runAction(
            Sequence::create(DelayTime::create(1.3f), FadeOut::create(0.3f), CallFunc::create([this] {
                                 // The game clock runs during the animation, so practice may have
                                 // ended by now; the next question must not replace GAME_OVER.
                                 if (controller != nullptr && gameState == RIGHTED_ANSWER)
                                     controller->excuteShowQuestionState();
                             })));
    }
}

void OfflinePlayScene::__showWrongAnswerState() {
    __lockAnswers();
    SoundHelper::shared()->play(global::SOUND_USER_WRONG);
    __shakeAndFlash();
    if (clickedButton != nullptr) {
        // The tapped button turns wrong at once; it then fades with the others at 0.8 s, while the
        // right one appears at 0.5 s.
        clickedButton->loadTextureNormal(global::PICTURE_ANSWER_WRONG, ui::TextureResType::PLIST);
        clickedButton->setContentSize(answerButtonSize);
    }
    __updateTimeline(false, 0.5f);
    // May be null, when the answer is empty or on no visible button; then nothing is marked and
    // all the buttons fade.
    ui::Button* right = controller != nullptr ? __buttonShowing(controller->correctAnswer) : nullptr;
    __markRight(right, 0.5f, 1.f);
    __fadeOthers(right, 0.8f);
    if (questionLabel != nullptr) {
        questionLabel->runAction(
            Sequence::create(DelayTime::create(1.4f), FadeOut::create(0.3f), CallFunc::create([this] {
                                 if (controller != nullptr && gameState == WRONGED_ANSWER)
                                     controller->excuteShowQuestionState();
                             })));
    }
}

void OfflinePlayScene::__showTimeoutState() {
    __lockAnswers();
    SoundHelper::shared()->play(global::SOUND_USER_WRONG);
    __updateTimeline(false, 0.5f);
    // Whatever was tapped no longer matters, as a time-out paints only the right answer.
    clickedButton = nullptr;
    __shakeAndFlash();
    if (controller == nullptr || controller->question == nullptr || controller->question->answers.empty())
        return;
    // The controller names the answer to reveal here, rather than correctAnswer as after a wrong
    // tap.
    ui::Button* right = __buttonShowing(controller->timeoutAnswer());
    __markRight(right, 0.8f, 1.5f);
    __fadeOthers(right, 0.8f);
    if (questionLabel != nullptr) {
        questionLabel->runAction(
            Sequence::create(DelayTime::create(3.f), FadeOut::create(0.3f), CallFunc::create([this] {
                                 // After 3.3 s, longer than after a wrong tap, so the right answer
                                 // can be read.
                                 if (controller != nullptr && gameState == TIMEED_OUT)
                                     controller->excuteShowQuestionState();
                             })));
    }
}

// Marks the verdict on the strip. The first questions each have a milestone in view, marked in
// place after the delay; from then on the strip moves one place left per question and the new
// result comes in from the right.
void OfflinePlayScene::__updateTimeline(bool correct, float delay) {
    // The code below indexes the last milestone and its position, so an incomplete strip is left
    // as it is.
    if (milestones.size() < MILESTONE_COUNT)
        return;
    const int n = questionNumber;
    if (n >= 1 && n <= SHOWN_MILESTONES) {
        Sprite* milestone = milestones[static_cast<size_t>(n - 1)];
        milestone->runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this, milestone, correct] {
                                                  __setMilestoneResult(milestone, correct);
                                              })));
        return;
    }
    if (n < 1)
        return;
    // The milestones are evenly spaced, so one gap serves for every move: 150 on a strip 1000
    // wide.
    const float gap = milestoneX[1] - milestoneX[0];
    for (int i = 0; i < SHOWN_MILESTONES; ++i) {
        Sprite* milestone = milestones[static_cast<size_t>(i)];
        // Each milestone is first put exactly on its place, so a slide cut short by this one
        // cannot leave the strip shifted.
        milestone->stopAllActions();
        milestone->setPositionX(milestoneX[static_cast<size_t>(i)]);
        milestone->setOpacity(255);
        milestone->setVisible(true);
        auto* move = MoveBy::create(MILESTONE_MOVE, Vec2(-gap, 0));
        if (i == 0) {
            // The oldest fades out past the left end, and once hidden is moved to the waiting
            // place at the right, ready to carry a later result.
            const float last = milestoneX[MILESTONE_COUNT - 1];
            milestone->runAction(Sequence::create(
                DelayTime::create(0.02f * static_cast<float>(i)), Spawn::create(move, FadeOut::create(MILESTONE_MOVE)),
                Hide::create(), CallFunc::create([milestone, last] { milestone->setPositionX(last); })));
        } else {
            milestone->runAction(Sequence::create(DelayTime::create(0.02f * static_cast<float>(i)), move));
        }
    }
    Sprite* newest = milestones[MILESTONE_COUNT - 1];
    newest->stopAllActions();
    newest->setPositionX(milestoneX[MILESTONE_COUNT - 1]);
    // Marked while still unseen, so the result is already there as it fades in.
    __setMilestoneResult(newest, correct);
    newest->setVisible(true);
    newest->setOpacity(0);
    newest->runAction(
        Sequence::create(DelayTime::create(0.1f),
                         Spawn::create(MoveBy::create(MILESTONE_MOVE, Vec2(-gap, 0)), FadeIn::create(MILESTONE_MOVE))));
    // The strip keeps its order left to right: the oldest leaves, the newest joins at the end.
    milestones.push_back(milestones.front());
    // Matches the list to the places again. With A to F loaded, the first scroll leaves B C D E F
    // A: F is the last in view, and A waits to show the next result.
    milestones.erase(milestones.begin());
}

void OfflinePlayScene::__resetMilestone(Sprite* milestone) {
    milestone->setSpriteFrame(global::PICTURE_QUESTION_OPEN);
    if (ui::TextBMFont* seconds = secondsLabelOf(milestone))
        seconds->setVisible(false);
}

void OfflinePlayScene::__setMilestoneResult(Sprite* milestone, bool correct) {
    milestone->setSpriteFrame(correct ? global::PICTURE_QUESTION_DONE : global::PICTURE_QUESTION_FAILED);
    if (ui::TextBMFont* seconds = secondsLabelOf(milestone)) {
        // The lock has stopped the countdown and the next question refills it only after its
        // title, so this is still the time left when the answer was given.
        seconds->setString(std::to_string(controller != nullptr ? controller->answerTimeLeft.load() : 0) + "s");
        // A failed question shows no seconds.
        seconds->setVisible(correct);
    }
}

// Starts another game on the same screen without the intro: times, score and strip go back to
// their beginnings while the old question is still in place, then the controller is asked for a
// new one.
void OfflinePlayScene::__showContinousState() {
    SoundHelper::shared()->playBackgroundMusic(global::MUSIC_OFFLINE);
    questionNumber = 0;
    if (answerClockLabel != nullptr)
        answerClockLabel->setString(std::to_string(IController::ANSWER_TIME));
    if (controller != nullptr) {
        controller->answerTimeLeft = IController::ANSWER_TIME;
        gameTimeLeft = controller->totalTime;
    }
    qozuser::UserData::shared()->resetOfflinePlayData();
    if (scoreLabel != nullptr)
        scoreLabel->setString("0");
    if (gameClockLabel != nullptr)
        gameClockLabel->setString(__formatPlayTime());
    // The strip back in its loaded order.
    milestones = loadedMilestones;
    for (size_t i = 0; i < milestones.size(); ++i) {
        Sprite* milestone = milestones[i];
        // Stops a slide left from the last game, which would otherwise move the milestone off the
        // place set next.
        milestone->stopAllActions();
        milestone->setPositionX(milestoneX[i]);
        if (i >= SHOWN_MILESTONES) {
            milestone->setVisible(false);
            continue;
        }
        // The picture changes at the end of the fade-out, so the swap is not seen. The fades take
        // 0.6 s together, the same wait as for the new question.
        milestone->runAction(Sequence::create(FadeOut::create(0.4f),
                                              CallFunc::create([this, milestone] { __resetMilestone(milestone); }),
                                              FadeIn::create(0.2f)));
    }
    // A fresh question for the new game, not the last one of the old.
    Director::shared().getScheduler()->scheduleOnce(
        [this](float) {
            if (controller != nullptr)
                controller->excuteShowQuestionState();
        },
        this, 0.6f, SWITCH_TO_QUESTION_KEY);
}

void OfflinePlayScene::__showGameOverState() {
    // Stops the answer clock and the taps behind the dialog; the remaining jobs are removed by
    // __updateState.
    __lockAnswers();
    if (isPractice()) {
        if (ResultDialog* dialog = ResultDialog::create())
            dialog->show(this);
        return;
    }
    // Anything but a mission controller, null included, is shown as a mission not won.
    auto* mission = dynamic_cast<MissionController*>(controller);
    if (MissionResultDialog* dialog = MissionResultDialog::create()) {
        // The verdict is given before the dialog is shown; the 0 fills the score argument, which a
        // mission does not use.
        dialog->setup(mission != nullptr && mission->missionWon, 0);
        dialog->show(this);
    }
}
