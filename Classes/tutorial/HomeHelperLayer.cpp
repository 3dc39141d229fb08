/*
 * Walks the player through the home screen's buttons, lighting one at a time with a window and a
 * ring while its text shows. A table ties each explaining step to its text node and to the
 * button's name on the host screen; init fills _nodes from it and __explain reads both. The start
 * step leads into the first button by itself, and after that taps move on. Skipping, the back key
 * and the last tap all arrive at the end step, which clears the preference and removes the layer.
 */
#include "tutorial/HomeHelperLayer.h"

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"

using namespace engine;

namespace {

// The ring around the lit button stands this far outside it.
constexpr float RING_MARGIN = 10.f;

// The first three go to takeStepNode in init; the button name is looked up in the host at each
// step. Rows must follow the order of the step values, one for each.
struct StepInfo {
    const char* node;
    const char* text;
    const char* key;
    const char* button;  // the home screen's button the step explains
};

// Indexed by the steps CHALLENGE to INVITE.
constexpr StepInfo STEPS[] = {
    {"challengenode", "challengetxt", "TUT_HOME_BUTTON_CHALLENGE", "challenge"},
    {"practicenode", "practicetxt", "TUT_HOME_BUTTON_PRATICE", "practice"},
    {"accountnode", "accounttxt", "TUT_HOME_BUTTON_MISSION", "account"},
    {"sharenode", "sharetxt", "TUT_HOME_BUTTON_SHARE", "share"},
    {"videonode", "videotxt", "TUT_HOME_BUTTON_ADS", "video"},
    {"rankingnode", "rankingtxt", "TUT_HOME_BUTTON_RANKING", "ranking"},
    {"invitenode", "invitetxt", "TUT_HOME_BUTTON_INVITE", "invite"},
};

// The distance from CHALLENGE is the row, so with seven rows INVITE must lie exactly six after
// CHALLENGE. Steps outside that range give null.
const StepInfo* infoOf(int8_t step) {
    if (step < HomeHelperLayer::CHALLENGE || step > HomeHelperLayer::INVITE)
        return nullptr;
    return &STEPS[step - HomeHelperLayer::CHALLENGE];
}

}  // namespace

HomeHelperLayer* HomeHelperLayer::create(Node* host) {
    return initialized(new HomeHelperLayer(), host);
}

bool HomeHelperLayer::init() {
    if (!initWithLayout(LAYOUT, "guidelo", {START, CHALLENGE, PRACTICE, ACCOUNT, SHARE, VIDEO, RANKING, INVITE, END}))
        return false;
    // GuideDialog finds a guide already on screen by this name before adding another, so both
    // places must agree.
    setName("HomeHelperLayer");
    for (int8_t step = CHALLENGE; step <= INVITE; ++step) {
        // Never null here, as the loop stays within the range infoOf accepts.
        const StepInfo* info = infoOf(step);
        _nodes[step] = takeStepNode(info->node, info->text, info->key);
    }
    _window = addWindow(STENCIL_FRAME);
    _ring = ui::Helper::find<Node>(getGuide(), "ringsp");
    if (_ring != nullptr)
        _ring->setOpacity(0);
    _skipButton = ui::Helper::find<ui::Button>(getGuide(), "skipbtn");
    if (_skipButton != nullptr) {
        TintButton::initExtra(_skipButton);
        _skipButton->setTitleText(LocalizedString("TUT_HOME_BUTTON_SKIP"));
        // Stays hidden until runStart fades it in.
        _skipButton->setVisible(false);
        _skipButton->addClickEventListener([this](Ref*) {
            // Presses during an animation are ignored, unlike the back key, which interrupts one.
            if (isWaitingForTap())
                requestStep(END);
        });
    }
    return true;
}

Node* HomeHelperLayer::stepNode(int8_t step) const {
    // NONE is -1, so the check keeps it from reading outside the array.
    return step >= 0 && step <= END ? _nodes[step] : nullptr;
}

// Null without a host or a button of that name; the window helpers accept that and leave the
// window where it is.
Node* HomeHelperLayer::__control(const char* button) const {
    return getScene() != nullptr ? ui::Helper::seekNodeByName(getScene(), button) : nullptr;
}

void HomeHelperLayer::showStep(int8_t step) {
    switch (step) {
        case START:
            return __showStartGuide();
        case CHALLENGE:
            return __showChallengeGuide();
        case PRACTICE:
            return __showPracticeGuide();
        case ACCOUNT:
            return __showAccountGuide();
        case SHARE:
            return __showShareGuide();
        case VIDEO:
            return __showVideoGuide();
        case RANKING:
            return __showRankingGuide();
        case INVITE:
            return __showInviteGuide();
        // The end step lands here, and so would an unknown value, which closes the guide rather
        // than leaving it BUSY.
        default:
            return __showEndGuide();
    }
}

void HomeHelperLayer::__showStartGuide() {
    // Placed before the dimmer fades in, so the button is already cut out as the screen darkens.
    placeWindowOnto(_window, __control("challenge"));
    // The first button's step follows the dimmer's fade by itself.
    runStart({_skipButton}, [this] { requestStep(CHALLENGE); });
}

// Takes just the steps CHALLENGE to INVITE, since infoOf's result is used unchecked. Texts of all
// other steps are passed to hidePreviousText, which ignores those already hidden, so the previous
// step need not be known.
void HomeHelperLayer::__explain(int8_t step) {
    for (int8_t other = CHALLENGE; other <= INVITE; ++other)
        if (other != step)
            hidePreviousText(_nodes[other]);
    Node* control = __control(infoOf(step)->button);
    moveWindowOnto(_window, control);
    if (_ring != nullptr && control != nullptr) {
        const Rect area = areaOf(control);
        // The margin counts on both sides: a 100 by 60 button gets a 120 by 80 ring.
        const Size size(area.size.width + 2 * RING_MARGIN, area.size.height + 2 * RING_MARGIN);
        // Converted now: the home screen may still be sliding in, which moves the world under both.
        const Vec2 centre = _ring->getParent()->convertToNodeSpace(convertToWorldSpace(centreOf(area)));
        Node* ring = _ring;
        ring->stopAllActions();
        // The ring jumps while invisible. By default it fades out for 0.1 seconds, waits 0.2 - 0.1
        // = 0.1 and fades in from 0.2, just as the window arrives. The wait needs windowMove to be
        // no shorter than textFadeOut.
        ring->runAction(Sequence::create(
            FadeTo::create(timings().textFadeOut, 0), CallFunc::create([ring, size, centre] {
                ring->setContentSize(size);
                ring->setPosition(centre);
            }),
            DelayTime::create(timings().windowMove - timings().textFadeOut), FadeIn::create(timings().textFadeIn)));
    }
    showStepNode(_nodes[step]);
}

void HomeHelperLayer::__showChallengeGuide() {
    __explain(CHALLENGE);
}

void HomeHelperLayer::__showPracticeGuide() {
    __explain(PRACTICE);
}

void HomeHelperLayer::__showAccountGuide() {
    __explain(ACCOUNT);
}

void HomeHelperLayer::__showShareGuide() {
    __explain(SHARE);
}

void HomeHelperLayer::__showVideoGuide() {
    __explain(VIDEO);
}

void HomeHelperLayer::__showRankingGuide() {
    __explain(RANKING);
}

void HomeHelperLayer::__showInviteGuide() {
    __explain(INVITE);
}

void HomeHelperLayer::__showEndGuide() {
    // Stored before the fade, so leaving the app while it runs does not bring the guide back.
    clearFlag(global::PREF_HELP_USER.key);
    fadeAwayAndRemove();
}
