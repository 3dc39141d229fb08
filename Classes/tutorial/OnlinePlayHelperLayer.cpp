/*
 * Walks a new player through a duel screen one lit control at a time, then plays a scripted
 * question and stops on a card that leads home. The frame update in the base layer calls showStep,
 * each step's routine hides the previous text, moves the windows and ends in showStepNode, and the
 * tap that follows asks for the next step. Two windows are shared by the steps and reused from one
 * to the next, so each routine relies on where the last one left them. The guide has one exit,
 * leave.
 */
#include "tutorial/OnlinePlayHelperLayer.h"

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "controllers/TutorialOnlineController.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/OnlinePlayScene.h"

using namespace engine;

namespace {

constexpr char LAYOUT[] = "onlinetut.csb";
constexpr char STENCIL[] = "guide_window.png";
// The question step: the window comes once the "ready" banner has started, the text once the
// scripted question and its answers are on screen.
constexpr float QUESTION_WINDOW_AFTER = 0.8f;
// Counted from the start of the step, as is the window delay: the windows start opening at 0.8 s
// and the text starts to fade in at 5.8 s, so no tap can move the guide on in between.
constexpr float QUESTION_TEXT_AFTER = 5.8f;
// The last card comes after the windows have shrunk away.
constexpr float END_TEXT_AFTER = 1.0f;
// With the default timings the windows are gone after 0.2 + 0.3 = 0.5 s, and the card fades in
// from 1.0 s to 1.5 s.
constexpr float END_TEXT_FADE = 0.5f;
// Padding around the explained controls, design points.
constexpr float PADDING = 8.0f;

}  // namespace

OnlinePlayScene* OnlinePlayHelperLayer::host() const {
    return hostAs<OnlinePlayScene>();
}

// The controller is kept as a plain pointer and may be null; readyToStart then lets the guide
// begin at once.
OnlinePlayHelperLayer* OnlinePlayHelperLayer::create(TutorialOnlineController* controller, OnlinePlayScene* scene) {
    auto* layer = new OnlinePlayHelperLayer();
    layer->_controller = controller;
    return initialized(layer, scene);
}

bool OnlinePlayHelperLayer::init() {
    // No timings are passed, so the base defaults apply. START and END get no entry in _nodes
    // below, and hidePreviousText accepts the null that results.
    if (!initWithLayout(LAYOUT, "Panel_2", {START, BASIC1, BASIC2, BASIC3, CHAT, INTRO, QUESTION, END_TUT, END}))
        return false;
    _nodes[BASIC1] = takeStepNode("basicnode1", "Text_7", "TUT_CHALLENGE_BASIC_NODE_1");
    _nodes[BASIC2] = takeStepNode("basicnode2", "Text_9", "TUT_CHALLENGE_BASIC_NODE_2");
    _nodes[BASIC3] = takeStepNode("basicnode3", "Text_10", "TUT_CHALLENGE_SHOW_POINT");
    _nodes[CHAT] = takeStepNode("chatnode", "Text_11", "TUT_CHALLENGE_SHOW_CHAT_PANEL");
    _nodes[INTRO] = takeStepNode("intronode", "Text_12", "TUT_CHALLENGE_SHOW_INTRO");
    _nodes[QUESTION] = takeStepNode("questionnode", "Text_13", "TUT_PRATICE_TIME_FOR_QUESTION");
    _nodes[END_TUT] = takeStepNode("endnode", "Text_8", "TUT_CHALLENGE_SHOW_END_1");
    if (_nodes[END_TUT] != nullptr) {
        if (auto* second = ui::Helper::find<ui::Text>(_nodes[END_TUT], "Text_14"))
            second->setString(LocalizedString("TUT_CHALLENGE_SHOW_END_2"));
    }
    if (auto* back = ui::Helper::find<ui::Button>(getGuide(), "backtutbtn")) {
        back->setTitleText(LocalizedString("TUT_CHALLENGE_BUTTON_BACK"));
        TintButton::initExtra(back);
        back->addClickEventListener([this](Ref*) { leave(); });
    }
    if (auto* close = ui::Helper::find<ui::Button>(getGuide(), "closebtn")) {
        // Hidden until runStart shows it with the first dimming.
        close->setVisible(false);
        close->addClickEventListener([this](Ref*) { leave(); });
        _closeButton = close;
    }
    _window = addWindow(STENCIL);
    return true;
}

Node* OnlinePlayHelperLayer::stepNode(int8_t step) const {
    return step >= 0 && step <= END ? _nodes[step] : nullptr;
}

// The padded union of the controls' rectangles, with null controls skipped. One control of 100 x
// 40 at (10, 20) with padding 8 gives 116 x 56 at (2, 12).
Rect OnlinePlayHelperLayer::around(std::initializer_list<Node*> controls, float padding) const {
    bool any = false;
    Rect all;
    for (Node* control : controls) {
        if (control == nullptr)
            continue;
        // The first control found seeds the union; joining it to the empty rectangle instead would
        // stretch the area to the layer's origin.
        all = any ? all.unionWithRect(areaOf(control)) : areaOf(control);
        any = true;
    }
    // With nothing to light, the area is a point at the layer's centre without padding, so a
    // window moved there shrinks to nothing.
    if (!any)
        return Rect(getContentSize().width / 2, getContentSize().height / 2, 0, 0);
    return grown(all, padding, padding, padding, padding);
}

Rect OnlinePlayHelperLayer::playerArea(bool left) const {
    Node* player = hostNode(left ? "Node_1" : "Node_2");
    if (player == nullptr)
        return around({}, 0);
    return around({ui::Helper::find<Node>(player, left ? "Sprite_10" : "Sprite_13"),
                   ui::Helper::find<Node>(player, left ? "Text_2" : "Text_4")},
                  PADDING);
}

bool OnlinePlayHelperLayer::readyToStart() const {
    if (_controller == nullptr)
        return true;
    // One lock covers both reads, so the two states belong to the same moment.
    auto lock = _controller->lockState();
    return _controller->getHandledState() == OnlineController::STARTGAME &&
           _controller->getGameState() == OnlineController::IDLE;
}

void OnlinePlayHelperLayer::onBackKey() {
    leave();
}

// Reached from both buttons and the back key, in mid-animation too. The flag makes a second press
// do nothing, and the preferences are written before the scene change begins.
void OnlinePlayHelperLayer::leave() {
    if (_leaving)
        return;
    _leaving = true;
    qozuser::UserData::shared()->forceFindingTutorial = false;
    clearFlag(global::PREF_HELP_FIND.key);
    goHome();
}

void OnlinePlayHelperLayer::showStep(int8_t step) {
    switch (step) {
        case START:
            __showStartGuide();
            break;
        case BASIC1:
        case BASIC2:
        case BASIC3:
            __showBasicGuide(step);
            break;
        case CHAT:
            __showChatGuide();
            break;
        case INTRO:
            __showIntroGuide();
            break;
        case QUESTION:
            __showQuestionGuide();
            break;
        case END_TUT:
            __showEndTutGuide();
            break;
        case END:
            __showEndGuide();
            break;
        default:
            break;
    }
}

void OnlinePlayHelperLayer::__showStartGuide() {
    if (_window != nullptr) {
        const Rect area = playerArea(true);
        _window->setPosition(centreOf(area));
    }
    // The first text follows the dimming without a tap.
    runStart({_closeButton}, [this] { requestStep(BASIC1); });
}

void OnlinePlayHelperLayer::__showBasicGuide(int8_t step) {
    // For BASIC1 the step before is START, which has no node, so nothing is hidden.
    hidePreviousText(stepNode(step - 1));
    OnlinePlayScene* scene = host();
    if (step == BASIC3) {
        // Both point bars: one window each, while the bars show how they fill.
        moveWindowOnto(_window, hostNode("Panel_5"));
        // Made once and kept for later steps. It starts over the right player, where the first
        // window stands after BASIC2, so the two appear to part towards the bars.
        if (_secondWindow == nullptr) {
            _secondWindow = addWindow(STENCIL);
            if (_secondWindow != nullptr) {
                const Rect from = playerArea(false);
                _secondWindow->setPosition(centreOf(from));
            }
        }
        moveWindowOnto(_secondWindow, hostNode("Panel_6"));
        if (scene != nullptr)
            scene->__animatePointBar();
    } else {
        moveWindowTo(_window, playerArea(step == BASIC1));
    }
    showStepNode(stepNode(step));
}

void OnlinePlayHelperLayer::__showChatGuide() {
    hidePreviousText(stepNode(BASIC3));
    if (OnlinePlayScene* scene = host())
        scene->__stopAnimatingPointBar();
    if (_secondWindow != nullptr) {
        // A move still running would fight the shrink over the scale. The window is only scaled to
        // 0, not removed, because the question step opens it again.
        _secondWindow->stopAllActions();
        _secondWindow->runAction(ScaleTo::create(timings().windowMove, 0.f));
    }
    moveWindowTo(_window, around({hostNode("Button_5")}, PADDING));
    showStepNode(stepNode(CHAT));
}

void OnlinePlayHelperLayer::__showIntroGuide() {
    hidePreviousText(stepNode(CHAT));
    // Both players and the clock between them: the same questions for both.
    moveWindowTo(_window, playerArea(true).unionWithRect(playerArea(false)));
    if (_secondWindow != nullptr) {
        _secondWindow->stopAllActions();
        _secondWindow->setScale(0);
    }
    showStepNode(stepNode(INTRO));
}

void OnlinePlayHelperLayer::__showQuestionGuide() {
    hidePreviousText(stepNode(INTRO));
    // The shrink takes 0.2 s by default, so it is over before the windows reopen at 0.8 s.
    for (Sprite* window : {_window, _secondWindow}) {
        if (window != nullptr) {
            window->stopAllActions();
            window->runAction(ScaleTo::create(timings().windowMove, 0.f));
        }
    }
    // The banner ends by asking the controller for its scripted question.
    if (OnlinePlayScene* scene = host())
        scene->__reallyStartGame();
    // The middle of the screen, with the whole question and its four answers and the clock the
    // text speaks of lit as well.
    const Size size = getContentSize();
    const Rect middle((size.width - QUESTION_WINDOW_WIDTH) / 2, (size.height - QUESTION_WINDOW_HEIGHT) / 2,
                      QUESTION_WINDOW_WIDTH, QUESTION_WINDOW_HEIGHT);
    if (_secondWindow == nullptr)
        _secondWindow = addWindow(STENCIL);
    Sprite* clockWindow = addWindow(STENCIL);
    // Run on the layer, so the callback goes with it if the player leaves early. The captured
    // clock window is still there when it fires, as windows are removed only by the next step,
    // which needs a tap after the text.
    runAction(
        Sequence::create(DelayTime::create(QUESTION_WINDOW_AFTER), CallFunc::create([this, middle, clockWindow] {
                             moveWindowTo(_window, middle);
                             moveWindowTo(_secondWindow, around({hostNode("Text_1"), hostNode("Button_4")}, PADDING));
                             moveWindowTo(clockWindow, around({hostNode("time_bg_3")}, PADDING));
                         })));
    showStepNode(stepNode(QUESTION), QUESTION_TEXT_AFTER);
}

void OnlinePlayHelperLayer::__showEndTutGuide() {
    hidePreviousText(stepNode(QUESTION));
    // This removes every window, the question's clock window included, so both pointers are
    // cleared to keep later code off removed sprites.
    shrinkWindows();
    _window = nullptr;
    _secondWindow = nullptr;
    showStepNode(stepNode(END_TUT), END_TEXT_AFTER, END_TEXT_FADE);
}

// The request stays BUSY from here on, so further taps on the panel have no effect.
void OnlinePlayHelperLayer::__showEndGuide() {
    // Nothing: the last card stays until one of its buttons or the back key leaves the duel.
}
