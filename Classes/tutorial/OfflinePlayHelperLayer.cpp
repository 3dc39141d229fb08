#include "tutorial/OfflinePlayHelperLayer.h"

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "controllers/PracticeController.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "scenes/OfflinePlayScene.h"

using namespace engine;

namespace {

constexpr char WINDOW_FRAME[] = "seperator.png";
constexpr char SCORE_WINDOW_FRAME[] = "right_ans_bg.png";

// Room around a lit control, so its edge shows inside the window.
constexpr float WINDOW_MARGIN = 6.f;
// The question area's clock badge sits on its top edge, half outside it.
constexpr float QUESTION_BADGE_ROOM = 34.f;
// The question step's text waits for the first question's title and answers (1.5 s + their
// entry) to come up under the window.
constexpr float QUESTION_TEXT_WAIT = 2.0f;
// The end card: after the windows have shrunk away.
constexpr float END_CARD_WAIT = 1.0f;
constexpr float END_CARD_FADE = 0.5f;
// The end step: a short pause, then the dimmer goes and the game with it.
constexpr float END_WAIT = 0.3f;
constexpr float END_DIMMER_FADE = 0.3f;

}  // namespace

OfflinePlayHelperLayer* OfflinePlayHelperLayer::create(OfflinePlayScene* scene) {
    auto* layer = new OfflinePlayHelperLayer();
    if (!layer->initWithScene(scene)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool OfflinePlayHelperLayer::initWithScene(OfflinePlayScene* scene) {
    _controller = scene != nullptr ? dynamic_cast<PracticeController*>(scene->getController()) : nullptr;
    if (_controller == nullptr) {
        engine::log("OfflinePlayHelperLayer: the guide belongs to a practice game");
        return false;
    }
    Timings timings;
    timings.endGuideFade = END_DIMMER_FADE;
    timings.endDimmerFade = END_DIMMER_FADE;
    if (!initWithLayout(LAYOUT, GUIDE_NODE, {START, TOTAL_TIME, RIGHT_ANSWERS, INTRO, QUESTION, BUTTON_END, END},
                        timings))
        return false;
    _play = scene;
    setScene(scene);

    _totalTimeNode = takeStepNode("totaltimenode", "Text_2", "TUT_PRATICE_TIME_FOR_MATCH");
    _rightAnsNode = takeStepNode("rightansnode", "Text_3", "TUT_PRATICE_CORRECT_QUESTION_NUMBER");
    _introNode = takeStepNode("intronode", "Text_4", "TUT_PRATICE_INTRO");
    _questionNode = takeStepNode("questionnode", "Text_5", "TUT_PRATICE_TIME_FOR_QUESTION");
    _endNode = takeStepNode("endnode", "Text_6", "TUT_PRATICE_END");

    // The buttons act only on a settled step, as the taps on the guide do.
    auto button = [this](const char* name, const char* titleKey, void (OfflinePlayHelperLayer::*action)()) {
        auto* found = ui::Helper::find<ui::Button>(getGuide(), name);
        if (found == nullptr)
            return found;
        if (titleKey != nullptr)
            found->setTitleText(LocalizedString(titleKey));
        TintButton::initExtra(found);
        found->addClickEventListener([this, action](Ref*) {
            if (isWaitingForTap())
                (this->*action)();
        });
        return found;
    };
    _backButton = button("backtutbtn", "TUT_PRATICE_BUTTON_BACK", &OfflinePlayHelperLayer::__leaveToHome);
    _continueButton = button("continuetutbtn", "TUT_PRATICE_BUTTON_CONTINUE", &OfflinePlayHelperLayer::__continue);
    _closeButton = button("closebtn", nullptr, &OfflinePlayHelperLayer::__leaveToHome);
    // Shown by the start step.
    if (_closeButton != nullptr)
        _closeButton->setVisible(false);

    _window = addWindow(WINDOW_FRAME);
    _scoreWindow = addWindow(SCORE_WINDOW_FRAME);
    return true;
}

int OfflinePlayHelperLayer::openWindowCount() const {
    int open = 0;
    for (Sprite* window : getWindows())
        if (window->getScaleX() > 0.f && window->getScaleY() > 0.f)
            ++open;
    return open;
}

bool OfflinePlayHelperLayer::readyToStart() const {
    return _play != nullptr && _play->getGameState() == OfflinePlayScene::COMPLETE_INIT;
}

void OfflinePlayHelperLayer::showStep(int8_t step) {
    switch (step) {
        case START:
            __showStartGuide();
            break;
        case TOTAL_TIME:
            __showTotalTimeGuide();
            break;
        case RIGHT_ANSWERS:
            __showRightAnsGuide();
            break;
        case INTRO:
            __showIntroGuide();
            break;
        case QUESTION:
            __showQuestionGuide();
            break;
        case BUTTON_END:
            __showButtonEndGuide();
            break;
        case END:
            __showEndGuide();
            break;
        default:
            break;
    }
}

Node* OfflinePlayHelperLayer::__stepNode(int8_t step) const {
    switch (step) {
        case TOTAL_TIME:
            return _totalTimeNode;
        case RIGHT_ANSWERS:
            return _rightAnsNode;
        case INTRO:
            return _introNode;
        case QUESTION:
            return _questionNode;
        case BUTTON_END:
            return _endNode;
        default:
            return nullptr;
    }
}

// ---- the steps ----------------------------------------------------------------------------------

void OfflinePlayHelperLayer::__showStartGuide() {
    // The first window is already on the game clock as the dimmer comes, and the first text
    // follows without a tap: a dimmed screen with nothing to read would only puzzle.
    if (_window != nullptr && _play->topPanel != nullptr) {
        const Rect area = grown(areaOf(_play->topPanel), 0, WINDOW_MARGIN, 0, 0);
        _window->setPosition(centreOf(area));
        _window->setScaleX(area.size.width / _window->getContentSize().width);
        _window->setScaleY(area.size.height / _window->getContentSize().height);
    }
    if (_scoreWindow != nullptr && _play->scorePanel != nullptr) {
        const Rect score = areaOf(_play->scorePanel);
        _scoreWindow->setPosition(centreOf(score));
        _scoreWindow->setScale(0.f);
    }
    runStart({_closeButton}, [this] {
        if (!_leaving && getRequest() == BUSY && getStep() == START)
            requestStep(TOTAL_TIME);
    });
}

void OfflinePlayHelperLayer::__showTotalTimeGuide() {
    if (_play->topPanel != nullptr)
        moveWindowTo(_window, grown(areaOf(_play->topPanel), 0, WINDOW_MARGIN, 0, 0));
    showStepNode(_totalTimeNode);
}

void OfflinePlayHelperLayer::__showRightAnsGuide() {
    hidePreviousText(_totalTimeNode);
    if (_play->scorePanel != nullptr) {
        const Rect score = areaOf(_play->scorePanel);
        // The travelling window folds into the counter as the counter's own window opens.
        moveWindowTo(_window, pointAt(score));
        moveWindowTo(_scoreWindow, grown(score, WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN));
    }
    showStepNode(_rightAnsNode);
}

void OfflinePlayHelperLayer::__showIntroGuide() {
    hidePreviousText(_rightAnsNode);
    if (_play->scorePanel != nullptr)
        moveWindowTo(_scoreWindow, pointAt(areaOf(_play->scorePanel)));
    // "As many as you can": the strip that collects every answer.
    if (_play->timelinePanel != nullptr)
        moveWindowTo(_window, areaOf(_play->timelinePanel));
    showStepNode(_introNode);
}

void OfflinePlayHelperLayer::__showQuestionGuide() {
    hidePreviousText(_introNode);
    // The screen is still after its intro: the controller brings up the first question, which
    // waits without its clocks while the guide shows.
    if (_play->getGameState() == OfflinePlayScene::COMPLETE_INIT)
        _controller->excuteShowQuestionState();
    if (_play->questionPanel != nullptr)
        moveWindowTo(_window, grown(areaOf(_play->questionPanel), WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN,
                                    QUESTION_BADGE_ROOM));
    showStepNode(_questionNode, QUESTION_TEXT_WAIT);
}

void OfflinePlayHelperLayer::__showButtonEndGuide() {
    hidePreviousText(_questionNode);
    shrinkWindows();
    _window = nullptr;
    _scoreWindow = nullptr;
    showStepNode(_endNode, END_CARD_WAIT, END_CARD_FADE);
}

void OfflinePlayHelperLayer::__showEndGuide() {
    _leaving = true;
    getGuide()->setTouchEnabled(false);
    runAction(Sequence::create(DelayTime::create(END_WAIT),
                               CallFunc::create([this] { fadeAwayAndRemove([this] { __handTheGameOn(); }); })));
}

// ---- leaving ------------------------------------------------------------------------------------

void OfflinePlayHelperLayer::__finishForGood() {
    clearFlag(global::PREF_HELP_OFFLINE.key);
    qozuser::UserData::shared()->forceOfflineTutorial = false;
}

void OfflinePlayHelperLayer::__leaveToHome() {
    if (_leaving)
        return;
    _leaving = true;
    requestStep(BUSY);
    __finishForGood();
    goHome();
}

void OfflinePlayHelperLayer::__continue() {
    if (_leaving)
        return;
    __finishForGood();
    requestStep(END);
}

void OfflinePlayHelperLayer::onBackKey() {
    // At any time, mid-animation too: the guide never holds the screen.
    __leaveToHome();
}

void OfflinePlayHelperLayer::__handTheGameOn() {
    if (_play == nullptr)
        return;
    _controller->showTutorial = false;
    _play->__startAnswerTimer();
    _play->__resumePlayTimer();
    _play->__schedulePlayTimeBar();
}
