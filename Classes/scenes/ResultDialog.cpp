/*
 * Runs the end of a practice game in two stages. The show method starts a timed sequence of score,
 * record notice and buttons, and compares the score with the stored best to choose the music and
 * the share offer. After that, __continue sends the fee request, __receiveResponse picks out its
 * answer, and __chargeAnswered, on the main thread, either restarts the game or shows the notice.
 * The _chargePending flag links the stages: it is set before sending and cleared by the one answer
 * that is accepted.
 */
#include "scenes/ResultDialog.h"

#include "plugins/GAHelper.h"

#include <cstdio>

#include "GlobalNames.h"
#include "base/action/ScoreAction.h"
#include "controllers/IController.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/IResponse.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/ScreenHooks.h"

using namespace engine;

namespace {

// Seconds from show. The count runs from 2 to 3, the record notice fades in from 3 to 3.3, and the
// buttons follow at 3.5, so each step ends before the next begins.
constexpr float SCORE_WAIT = 2.f;
constexpr float SCORE_COUNT = 1.f;
constexpr float RECORD_WAIT = 3.f;
constexpr float RECORD_FADE = 0.3f;
constexpr float BUTTONS_WAIT = 3.5f;
constexpr int RESPONSE_PRIORITY = 1;

}  // namespace

ResultDialog* ResultDialog::create() {
    auto* dialog = new ResultDialog();
    // A dialog that fails to build was never autoreleased, so it is deleted directly.
    if (!dialog->__build()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

// The listener's callback holds a plain pointer to this dialog, so it must be gone before the
// dialog is.
ResultDialog::~ResultDialog() {
    __stopListening();
}

bool ResultDialog::__build() {
    if (!buildFrom(LAYOUT))
        return false;
    _continueButton = ui::Helper::find<ui::Button>(_background, "continuebtn");
    if (_continueButton != nullptr) {
        _continueButton->setTitleText(LocalizedString("COMMON_BUTTON_CONTINUE"));
        // Hidden until show brings it in after its delay.
        _continueButton->setVisible(false);
        _continueButton->addClickEventListener([this](Ref*) { __continue(); });
    }
    _scoreBackground = ui::Helper::find<Node>(_background, "rightanswerbgsp");
    _scoreLabel = ui::Helper::find<ui::TextBMFont>(_background, "rightanswernumbertxtbmf");
    _highscoreText = ui::Helper::find<ui::Text>(_background, "highscoretxt");
    if (_highscoreText != nullptr) {
        _highscoreText->setString(LocalizedString("OFFLINE_NEW_HIGHSCORE"));
        _highscoreText->setVisible(false);
    }
    _noCoinsText = ui::Helper::find<ui::Text>(_background, "Text_2");
    if (_noCoinsText != nullptr) {
        _noCoinsText->setString(LocalizedString("HOME_WARNING_NO_ENOUGH_COIN"));
        _noCoinsText->setVisible(false);
    }
    if (_shareButton != nullptr) {
        _shareButton->addClickEventListener([this](Ref*) {
            auto* user = qozuser::UserData::shared();
            char caption[512];
            // The translated text must take the name, the score and the play time in this order. A
            // caption that does not fit the buffer is cut at 511 bytes.
            std::snprintf(caption, sizeof caption, LocalizedString("FACEBOOK_SHARE_PRACTICE_RESULT_WIN").c_str(),
                          user->me->name.c_str(), user->offlineScore, IController::PLAY_TIME);
            share(caption, {_backButton, _continueButton, _shareButton});
        });
    }
    return true;
}

const char* ResultDialog::analyticsCategory() const {
    return GAHelper::EVENT_CATEGORY_PRACTIVE;
}

int ResultDialog::analyticsScore() const {
    return qozuser::UserData::shared()->offlineScore;
}

void ResultDialog::show(OfflinePlayScene* scene) {
    if (scene == nullptr)
        return;
    runIn(scene);
    const int score = qozuser::UserData::shared()->offlineScore;
    if (_scoreBackground != nullptr)
        appearAfter(_scoreBackground, SCORE_WAIT);
    if (_scoreLabel != nullptr) {
        // Starts from zero, so the label does not show the final score during the wait before the
        // count.
        _scoreLabel->setString("0");
        _scoreLabel->runAction(
            Sequence::create(DelayTime::create(SCORE_WAIT), ScoreAction::create(SCORE_COUNT, score)));
    }
    UserDefault& store = UserDefault::shared();
    const int best = store.getIntegerForKey(global::PREF_HIGHSCORE.key, global::PREF_HIGHSCORE.defaultValue);
    SoundHelper* sound = SoundHelper::shared();
    // A stored best of 0 counts as no best yet, so the first score is saved with the winning music
    // but without the record notice. With a best of 7, a score of 9 is a new record, and another 7
    // takes the other branch.
    if (best == 0 || best < score) {
        store.setIntegerForKey(global::PREF_HIGHSCORE.key, score);
        store.flush();
        sound->playBackgroundMusic(global::SOUND_REPORT_WIN);
        _newRecord = best > 0;
        if (_newRecord && _highscoreText != nullptr) {
            _highscoreText->setVisible(false);
            _highscoreText->runAction(Sequence::create(DelayTime::create(RECORD_WAIT), CallFunc::create([this] {
                                                           // Made transparent before it becomes visible;
                                                           // otherwise the text would flash at full strength
                                                           // before the fade.
                                                           _highscoreText->setOpacity(0);
                                                           _highscoreText->setVisible(true);
                                                       }),
                                                       FadeIn::create(RECORD_FADE)));
        }
        appearAfter(_shareButton, BUTTONS_WAIT);
    } else {
        sound->playBackgroundMusic(global::SOUND_REPORT_LOSE);
        // No share offer: the two buttons take the lower places.
        if (_backButton != nullptr && _continueButton != nullptr && _shareButton != nullptr) {
            // The order matters: the back button takes the continue button's height before that
            // button moves. With continue at 300 and share at 200 they end at 300 and 200; the
            // other way round both would land on 200.
            _backButton->setPositionY(_continueButton->getPosition().y);
            _continueButton->setPositionY(_shareButton->getPosition().y);
        }
    }
    appearAfter(_backButton, BUTTONS_WAIT);
    appearAfter(_continueButton, BUTTONS_WAIT);
    // A hook can be left empty, and calling an empty function would throw.
    if (screenhooks::current().showInterstitial)
        screenhooks::current().showInterstitial();
}

void ResultDialog::__continue() {
    // While an answer is awaited, a further call sends no second fee request.
    if (_continueButton == nullptr || _chargePending)
        return;
    _continueButton->setEnabled(false);
    auto* user = qozuser::UserData::shared();
    // Decided from the coins known here, without asking the server.
    if (user->me->coin <= user->practiceFee) {
        SoundHelper::shared()->play(global::SOUND_HIT);
        __showNoCoins();
        return;
    }
    SoundHelper::shared()->play(global::SOUND_CLICK);
    // The replay waits for the server to take the fee.
    if (_responseListener == nullptr) {
        // Created at the first paid attempt and then reused. The retain keeps the member valid
        // until __stopListening releases it.
        _responseListener = EventListenerCustom::create(global::EVENT_RESPONSE, [this](EventCustom* event) {
            __receiveResponse(static_cast<Ref*>(event->getUserData()));
        });
        _responseListener->retain();
        Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(_responseListener,
                                                                                   RESPONSE_PRIORITY);
    }
    // Set before sending, because an answer that found the flag still clear would be ignored.
    _chargePending = true;
    IController::sendRequest(msocket::FreeChargeRequest::create(msocket::FreeChargeRequest::KIND_PRACTICE_FEE, 0));
}

void ResultDialog::__receiveResponse(Ref* object) {
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    // The exchange comes last, so other messages leave the flag alone. It returns true only once
    // per request, so a repeated answer is dropped.
    if (response == nullptr || response->msgId != msocket::FreeChargeResponse::CODE || !_chargePending.exchange(false))
        return;
    const bool taken = response->success;
    if (!taken)
        engine::log("ResultDialog: the replay's fee was refused: %s", response->message.c_str());
    // Only the result goes to the main thread, where the nodes may be changed; the response itself
    // is not kept.
    runOnMainThread([this, taken] { __chargeAnswered(taken); });
}

void ResultDialog::__chargeAnswered(bool taken) {
    if (!taken) {
        __showNoCoins();
        return;
    }
    // The scene is copied first because it is needed after the dialog has left it. Removal may
    // drop the last reference, so the retain and the later autorelease keep the dialog alive until
    // this method is done.
    OfflinePlayScene* scene = _scene;
    retain();
    __stopListening();
    removeFromParent();
    autorelease();
    if (scene != nullptr)
        scene->continuePlay();
}

void ResultDialog::__showNoCoins() {
    if (_noCoinsText == nullptr)
        return;
    // A repeated notice starts afresh: old actions are stopped so that they do not add up, and the
    // scale is reset because a pulse may have been cut off halfway.
    _noCoinsText->stopAllActions();
    _noCoinsText->setVisible(true);
    _noCoinsText->setOpacity(0);
    _noCoinsText->setScale(1.f);
    auto* pulse = Sequence::create(DelayTime::create(2.f), EaseElasticOut::create(ScaleTo::create(0.1f, 1.1f)),
                                   ScaleTo::create(0.1f, 1.f));
    _noCoinsText->runAction(Sequence::create(FadeIn::create(0.5f), RepeatForever::create(pulse)));
}

// May be called more than once: the null pointer left at the end turns the destructor's call into
// a no-op after a replay.
void ResultDialog::__stopListening() {
    if (_responseListener == nullptr)
        return;
    Director::shared().getEventDispatcher()->removeEventListener(_responseListener);
    _responseListener->release();
    _responseListener = nullptr;
}
