/*
 * Builds the end-of-mission dialog, fills it in for a win or a loss and runs it in the offline
 * play scene. The calls go create(), setup(), show(): setup() stores the outcome in _won, and
 * show() reads it to decide whether the share button appears. Score, player name and reward are
 * read from the shared UserData, not passed in.
 */
#include "scenes/MissionResultDialog.h"

#include "plugins/GAHelper.h"

#include <cstdio>

#include "GlobalNames.h"
#include "base/widget/TextFormat.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/ScreenHooks.h"

using namespace engine;

namespace {

constexpr float BUTTONS_WAIT = 2.f;

}  // namespace

MissionResultDialog* MissionResultDialog::create() {
    auto* dialog = new MissionResultDialog();
    if (!dialog->__build()) {
        // Not yet autoreleased here, so a failed build has to be deleted directly.
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool MissionResultDialog::__build() {
    if (!buildFrom(LAYOUT))
        return false;
    _messageText = ui::Helper::find<ui::Text>(_background, "messagetxt");
    _rewardText = ui::Helper::find<ui::Text>(_background, "rewardtxt");
    if (_shareButton != nullptr) {
        _shareButton->addClickEventListener([this](Ref*) {
            auto* user = qozuser::UserData::shared();
            char caption[512];
            // Name and score are read at the tap, not when the dialog is built; snprintf cuts a
            // longer caption to 511 bytes plus the terminator.
            std::snprintf(caption, sizeof caption, LocalizedString("FACEBOOK_SHARE_MISSION_RESULT_WIN").c_str(),
                          user->me->name.c_str(), user->offlineScore);
            share(caption, {_backButton, _shareButton});
        });
    }
    return true;
}

const char* MissionResultDialog::analyticsCategory() const {
    return GAHelper::EVENT_CATEGORY_MISSION;
}

int MissionResultDialog::analyticsScore() const {
    return qozuser::UserData::shared()->offlineScore;
}

// The second argument is ignored: the amount shown comes from the mission's rewardCoin.
void MissionResultDialog::setup(bool won, long) {
    _won = won;
    SoundHelper::shared()->playBackgroundMusic(won ? global::SOUND_REPORT_WIN : global::SOUND_REPORT_LOSE);
    if (_messageText != nullptr)
        _messageText->setString(LocalizedString(won ? "OFFLINE_MISSION_COMPLETE" : "OFFLINE_MISSION_FAIL"));
    // A won mission says what it paid.
    if (_rewardText != nullptr) {
        _rewardText->setVisible(won);
        _rewardText->setString("+" + textformat::coins(qozuser::UserData::shared()->mission->rewardCoin) + " " +
                               LocalizedString("SHOP_COINS_UNIT"));
    }
    if (!won) {
        // After a loss show() does not bring in the share button, so the back button takes over
        // its height.
        if (_backButton != nullptr && _shareButton != nullptr)
            _backButton->setPositionY(_shareButton->getPosition().y);
        if (screenhooks::current().showInterstitial)
            screenhooks::current().showInterstitial();
    }
}

void MissionResultDialog::show(OfflinePlayScene* scene) {
    if (scene == nullptr)
        return;
    runIn(scene);
    // Both buttons get the same two-second wait, so after a win they are due together.
    appearAfter(_backButton, BUTTONS_WAIT);
    if (_won)
        appearAfter(_shareButton, BUTTONS_WAIT);
}
