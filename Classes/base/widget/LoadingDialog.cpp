/*
 * Shows a waiting overlay that can appear after a delay, hide itself when no response comes in
 * time, and fade in and out. show() resets the state of the previous showing and starts the
 * timers; hide() either removes the overlay at once or lets a running entry finish first. Both
 * ways end in removeNow(), which reports to the hidden callback and detaches.
 */
#include "base/widget/LoadingDialog.h"

#include "base/widget/Spinner.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
// Separate keys let the time-out and the delayed appearance be cancelled independently.
const char* const RESPONSE_TIMER = "loading.response";
const char* const SHOW_DELAY = "loading.delay";
}  // namespace

LoadingDialog* LoadingDialog::create() {
    auto* dialog = new LoadingDialog();
    if (!dialog->init()) {
        // Not yet autoreleased at this point, so a failed dialog is deleted directly.
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool LoadingDialog::init() {
    if (!Layer::init()) return false;
    const spinner::LoadingParts parts = spinner::attachLoadingLayout(this, LAYOUT);
    _background = parts.background;
    _text = parts.text;
    _iconGroup = parts.iconGroup;
    _largeIcon = parts.largeIcon;
    _smallIcon = parts.smallIcon;
    return true;
}

void LoadingDialog::show(Node* parent, bool animated) {
    if (parent == nullptr) return;
    retain();
    if (getParent() != nullptr) removeFromParentAndCleanup(false);
    parent->addChild(this);
    release();
    _elapsedResponseTime = 0.f;
    _hiding = false;
    _hideWhenEntryFinishes = false;
    // Without an entry animation nothing will call finishEntry(), so an animated hide may start
    // straight away.
    _entryFinished = !animated;
    if (animated && _background != nullptr) {
        _background->stopAllActions();
        _background->setOpacity(0);
        _background->runAction(Sequence::create(FadeIn::create(0.2f), DelayTime::create(0.5f),
                                                CallFunc::create([this] { finishEntry(); })));
    } else if (animated) {
        // No background means no entry sequence either; left false, an animated hide would wait
        // for an end that never comes.
        _entryFinished = true;
    }
    spinner::restart(_largeIcon, _smallIcon);
    auto* panel = dynamic_cast<ui::Layout*>(_background);
    // The dialog is attached from the start; only its icons, text and dimming wait for the delay.
    if (_delayTime > 0.f) {
        if (_iconGroup != nullptr) _iconGroup->setVisible(false);
        if (_text != nullptr) _text->setVisible(false);
        if (panel != nullptr) panel->setBackGroundColorOpacity(0);
        // A new showing waits its whole delay again.
        unschedule(SHOW_DELAY);
        scheduleOnce(
            [this, panel](float) {
                if (_iconGroup != nullptr) _iconGroup->setVisible(true);
                if (_text != nullptr) _text->setVisible(true);
                if (panel != nullptr) panel->setBackGroundColorOpacity(180);
            },
            _delayTime, SHOW_DELAY);
    }
    unschedule(RESPONSE_TIMER);
    // An interval of 0 calls this every frame, and counting starts at show(), so the delay is part
    // of the response time.
    if (_autoHide) schedule([this](float dt) { countResponseTime(dt); }, 0.f, RESPONSE_TIMER);
}

void LoadingDialog::countResponseTime(float dt) {
    _elapsedResponseTime += dt;
    // The limit itself still counts as in time: with a limit of 10, a total of exactly 10 keeps
    // waiting.
    if (_elapsedResponseTime <= _responseTimeLimit) return;
    unschedule(RESPONSE_TIMER);
    // The callback may drop the last outside reference, and hide() still needs the dialog
    // afterwards.
    retain();
    if (_noResponseCallback) _noResponseCallback();
    hide(false);
    release();
}

void LoadingDialog::finishEntry() {
    _entryFinished = true;
    if (_hideWhenEntryFinishes) {
        _hideWhenEntryFinishes = false;
        hideAnimatedNow();
    }
}

void LoadingDialog::hide(bool animated) {
    unschedule(RESPONSE_TIMER);
    _hiding = true;
    if (!animated) {
        // Also cancels an entry still running, so finishEntry() cannot fire after the removal.
        if (_background != nullptr) _background->stopAllActions();
        removeNow(false);
        return;
    }
    if (!_entryFinished) {
        // Still fading in: it stays on screen until the entry ends, then hides as asked.
        _hideWhenEntryFinishes = true;
        return;
    }
    hideAnimatedNow();
}

void LoadingDialog::hideAnimatedNow() {
    if (_background == nullptr) {
        removeNow(true);
        return;
    }
    _background->stopAllActions();
    _background->runAction(Sequence::create(DelayTime::create(0.3f), FadeOut::create(0.2f),
                                            CallFunc::create([this] { removeNow(true); })));
}

void LoadingDialog::removeNow(bool animated) {
    retain();
    if (_hiddenCallback) _hiddenCallback(animated);
    // A dialog hidden before its delay has passed must not have its icons revealed later.
    unschedule(SHOW_DELAY);
    removeFromParent();
    release();
}

void LoadingDialog::setTitleText(const std::string& text) {
    // An empty text leaves the current one in place.
    if (!text.empty() && _text != nullptr) _text->setString(text);
}
