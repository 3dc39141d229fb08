/*
 * Shows the fee of a practice game and lets the player accept it. The widgets are looked up once
 * in _initElement(); the owner then supplies the amount through updateCoin() and the action
 * through setGoButtonCallback(), and the accept button runs that action before the dialog hides.
 */
#include "scenes/PracticeFeeDialog.h"

#include "base/widget/TextFormat.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/OfflineDialogText.h"

using namespace engine;

PracticeFeeDialog* PracticeFeeDialog::create() {
    auto* dialog = new PracticeFeeDialog();
    // _initElement() returns no result, so a null _panel is what tells that the layout or its
    // panel was not found.
    if (!dialog->init() || dialog->_panel == nullptr) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

void PracticeFeeDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::find<Node>(background, "dialo");
    offlinetext::fill(_panel, "titletxt", "DIALOG_PRATICEFEE_TITLE");
    offlinetext::fill(_panel, "premissiontxt", "DIALOG_PRATICEFEE_PRE");
    offlinetext::fill(_panel, "suffmissiontxt", "DIALOG_PRATICEFEE_SUFF");
    _feeText = ui::Helper::find<ui::Text>(_panel, "targetmissiontxt");
    _coinIcon = ui::Helper::find<Node>(_panel, "ic_coin1");
    _acceptButton = ui::Helper::find<ui::Button>(_panel, "acceptbtn");
    if (_acceptButton != nullptr) {
        TintButton::initExtra(_acceptButton);
        _acceptButton->setTitleText(LocalizedString("DIALOG_BUTTON_ACCEPT"));
        _acceptButton->addClickEventListener([this](Ref*) {
            // The callback or _hide() may drop the last other reference, and this handler still
            // uses the members until it ends.
            retain();
            _acceptButton->setTouchEnabled(false);
            if (_goCallback)
                _goCallback();
            _hide(false);
            release();
        });
    }
}

void PracticeFeeDialog::setGoButtonCallback(std::function<void()> callback) {
    _goCallback = std::move(callback);
}

void PracticeFeeDialog::updateCoin(long fee) {
    if (_feeText == nullptr)
        return;
    // The text is set before the icon is placed, because its width depends on the fee.
    _feeText->setString(textformat::coins(fee));
    if (_coinIcon != nullptr)
        offlinetext::placeRightOf(_coinIcon, _feeText, COIN_GAP);
}
