#include "tutorial/FindingHelperLayer.h"

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "scenes/FindingScene.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

namespace {

constexpr char LAYOUT[] = "findingtut.csb";
constexpr char STENCIL[] = "guide_window.png";

// The matchmaking guide is slower than the others: the dimmer and the guide come in over a
// second, texts fade in over half a second, and the staged match plays before its text shows.
HelperLayer::Timings findingTimings() {
    HelperLayer::Timings t;
    t.startDimmerFade = 1.0f;
    t.startGuideFade = 1.0f;
    t.textWait = 0.3f;
    t.textFadeIn = 0.5f;
    return t;
}
// The staged match: the window moves onto the pot once it is shown, the text once the coins are in.
constexpr float COIN_WINDOW_AFTER = 2.0f;
constexpr float COIN_TEXT_AFTER = 2.8f;
constexpr float TO_DUEL_FADE = 0.3f;
// Padding around the search counter's ring, design points.
constexpr float TIME_PADDING = 30.0f;

}  // namespace

FindingScene* FindingHelperLayer::host() const {
    return hostAs<FindingScene>();
}

FindingHelperLayer* FindingHelperLayer::create(FindingScene* host) {
    return initialized(new FindingHelperLayer(), host);
}

bool FindingHelperLayer::init() {
    if (!initWithLayout(LAYOUT, "guidelo", {START, TIME, BACK, COIN, END, END_FIND}, findingTimings()))
        return false;
    _timeNode = takeStepNode("timenode", "timetxt", "TUT_FINDING_SHOW_FINDING");
    _backNode = takeStepNode("backnode", "backtxt", "TUT_FINDING_SHOW_BACK");
    _coinNode = takeStepNode("coinnode", "cointxt", "TUT_FINDING_SHOW_COMPLETE_FINDING");
    _endNode = takeStepNode("endnode", "Text_1", "TUT_FINDING_SHOW_END");

    auto* more = ui::Helper::find<ui::Button>(getGuide(), "moretutbtn");
    if (more != nullptr) {
        more->setTitleText(LocalizedString("TUT_FINDING_BUTTON_CONTINUE"));
        TintButton::initExtra(more);
        more->addClickEventListener([this](Ref*) {
            if (isWaitingForTap() && getStep() == END)
                requestStep(END_MORE_TUT);
        });
    }
    _moreButton = more;
    auto* close = ui::Helper::find<ui::Button>(getGuide(), "closebtn");
    if (close != nullptr) {
        close->setVisible(false);
        close->addClickEventListener([this](Ref*) {
            if (isWaitingForTap())
                requestStep(END_FIND);
        });
    }
    _closeButton = close;
    _window = addWindow(STENCIL);
    return true;
}

Rect FindingHelperLayer::timeArea() const {
    Node* ring = hostNode("frame2");
    if (ring == nullptr || ring->getParent() == nullptr)
        return Rect(getContentSize().width / 2, getContentSize().height / 2, 0, 0);
    const Vec2 centre = convertToNodeSpace(ring->getParent()->convertToWorldSpace(ring->getPosition()));
    const Size size = ring->getContentSize();
    const float w = size.width + 2 * TIME_PADDING, h = size.height + 2 * TIME_PADDING;
    return Rect(centre.x - w / 2, centre.y - h / 2, w, h);
}

int8_t FindingHelperLayer::nextStep(int8_t step) const {
    if (step == END)
        return WAITING_FOR_TAP;
    return HelperLayer::nextStep(step);
}

void FindingHelperLayer::showStep(int8_t step) {
    switch (step) {
        case START:
            __showStartGuide();
            break;
        case TIME:
            __showTimeGuide();
            break;
        case BACK:
            __showBackGuide();
            break;
        case COIN:
            __showCoinGuide();
            break;
        case END:
            __showEndGuide();
            break;
        case END_FIND:
            __showEndFindGuide();
            break;
        case END_MORE_TUT:
            __showEndMoreTutGuide();
            break;
        default:
            break;
    }
}

void FindingHelperLayer::__showStartGuide() {
    if (_window != nullptr) {
        const Rect area = timeArea();
        _window->setPosition(centreOf(area));
        _window->setScale(0);
    }
    runStart({_closeButton}, [this] { requestStep(TIME); });
}

void FindingHelperLayer::__showTimeGuide() {
    moveWindowTo(_window, timeArea());
    showStepNode(_timeNode);
}

void FindingHelperLayer::__showBackGuide() {
    hidePreviousText(_timeNode);
    moveWindowOnto(_window, hostNode("Button_1"));
    showStepNode(_backNode);
}

void FindingHelperLayer::__showCoinGuide() {
    hidePreviousText(_backNode);
    // A made-up opponent for the host's found-match display. Only the opponent's record is
    // written: no request goes out, and the local player's coins are only read.
    qozuser::PlayerData* opponent = qozuser::UserData::shared()->opponent;
    opponent->name = LocalizedString(STAGED_NAME_KEY);
    opponent->coin = STAGED_COIN;
    opponent->level = STAGED_LEVEL;
    opponent->avatar = "7";
    opponent->loginType = qozuser::PlayerData::LOGIN_DEVICE;
    if (FindingScene* scene = host())
        scene->__showFinded();
    if (_window != nullptr) {
        // Out of the way while the cards come in, then onto the pot.
        _window->stopAllActions();
        _window->runAction(Sequence::create(
            ScaleTo::create(timings().windowMove, 0.f), DelayTime::create(COIN_WINDOW_AFTER - timings().windowMove),
            CallFunc::create([this] { moveWindowOnto(_window, hostNode("Panel_5")); })));
    }
    showStepNode(_coinNode, COIN_TEXT_AFTER);
}

void FindingHelperLayer::__showEndGuide() {
    hidePreviousText(_coinNode);
    shrinkWindows();
    _window = nullptr;
    showStepNode(_endNode);
}

void FindingHelperLayer::__showEndFindGuide() {
    qozuser::UserData::shared()->forceFindingTutorial = false;
    clearFlag(global::PREF_HELP_FIND.key);
    goHome();
}

void FindingHelperLayer::__showEndMoreTutGuide() {
    // The continue button clears the flag as the normal end does; the duel's guide clears it
    // again when it is left.
    qozuser::UserData::shared()->forceFindingTutorial = false;
    clearFlag(global::PREF_HELP_FIND.key);
    getGuide()->setTouchEnabled(false);
    if (!ScreenRouter::shared().go(screens::ONLINE_PLAY_TUTORIAL, ScreenTransition::FADE, TO_DUEL_FADE)) {
        log("FindingHelperLayer: no scripted duel; back to the home screen");
        goHome();
    }
}
