/*
 * Fills the mission panel from the player's current offer and runs a callback when it is accepted.
 * All texts are set once, while create() runs, so a later change to the offer does not reach an
 * open dialog. The accept button looks up the callback only when tapped, so the owner can set it
 * after create().
 */
#include "scenes/MissionDialog.h"

#include "base/widget/TextFormat.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "data/UserData.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/OfflineDialogText.h"

using namespace engine;

MissionDialog* MissionDialog::create() {
    auto* dialog = new MissionDialog();
    // _initElement() cannot report failure, so a null _panel is the sign that the layout did not
    // load.
    if (!dialog->init() || dialog->_panel == nullptr) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

void MissionDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::find<Node>(background, "dialo");
    // The offer must already be in UserData when the dialog is created, since its fields are read
    // right away.
    const MissionInfo* mission = qozuser::UserData::shared()->mission;
    using offlinetext::fill;
    fill(_panel, "titletxt", "HOME_DIALOG_MISSION_TITLE");
    fill(_panel, "premissiontxt", "DIALOG_MISSION_PREMISSION");
    fill(_panel, "suffmissiontxt", "DIALOG_MISSION_SUFFMISSION");
    fill(_panel, "pretimetxt", "DIALOG_MISSION_PRETIME");
    fill(_panel, "bettitletxt", "DIALOG_MISSION_BETTITLE");
    fill(_panel, "rewardtitletxt", "DIALOG_MISSION_REWARDTITLE");
    offlinetext::set(_panel, "targetmissiontxt", std::to_string(mission->target));
    offlinetext::set(_panel, "contenttimetxt", textformat::missionTime(mission->timeLimit));
    offlinetext::set(_panel, "betvaluetxt", textformat::coins(mission->feeCoin));
    offlinetext::set(_panel, "rewardvaluetxt", textformat::coins(mission->rewardCoin));
    // Each line reads as one sentence, centred in the panel.
    const float middle = _panel->getContentSize().width / 2;
    // Centring comes after the texts are filled in, because a line's width depends on its words
    // and numbers.
    offlinetext::centreLine(_panel, {"premissiontxt", "targetmissiontxt", "suffmissiontxt"}, middle, LINE_GAP);
    offlinetext::centreLine(_panel, {"pretimetxt", "contenttimetxt"}, middle, LINE_GAP);
    offlinetext::centreLine(_panel, {"bettitletxt", "betvaluetxt", "betcoinsp"}, middle, LINE_GAP);
    offlinetext::centreLine(_panel, {"rewardtitletxt", "rewardvaluetxt", "rewardcoinsp"}, middle, LINE_GAP);
    _acceptButton = ui::Helper::find<ui::Button>(_panel, "acceptbtn");
    if (_acceptButton != nullptr) {
        TintButton::initExtra(_acceptButton);
        _acceptButton->setTitleText(LocalizedString("DIALOG_BUTTON_ACCEPT"));
        _acceptButton->addClickEventListener([this](Ref*) {
            // The callback or _hide() may release the dialog, so it is held until the handler
            // ends. Touch goes off before the callback, so a second tap cannot accept the mission
            // twice.
            retain();
            _acceptButton->setTouchEnabled(false);
            if (_goCallback)
                _goCallback();
            _hide(false);
            release();
        });
    }
}

void MissionDialog::setGoButtonCallback(std::function<void()> callback) {
    _goCallback = std::move(callback);
}
