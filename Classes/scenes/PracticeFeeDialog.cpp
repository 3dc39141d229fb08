/*
 * Fills the fee window from its layout and keeps the fee text that updateCoin later rewrites. That
 * method does nothing until _initElement has found the text.
 */
#include "scenes/PracticeFeeDialog.h"

#include "base/widget/TextFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/OfflineDialogText.h"

using namespace engine;

PracticeFeeDialog* PracticeFeeDialog::create() {
    return initialized(new PracticeFeeDialog(), true);
}

void PracticeFeeDialog::_initElement() {
    if (takeBackground(LAYOUT, "dialo", PanelAt::BELOW) == nullptr)
        return;
    offlinetext::fill(_panel, "titletxt", "DIALOG_PRATICEFEE_TITLE");
    offlinetext::fill(_panel, "premissiontxt", "DIALOG_PRATICEFEE_PRE");
    offlinetext::fill(_panel, "suffmissiontxt", "DIALOG_PRATICEFEE_SUFF");
    _feeText = ui::Helper::find<ui::Text>(_panel, "targetmissiontxt");
    _coinIcon = ui::Helper::find<Node>(_panel, "ic_coin1");
    // The callback goes in by address because it is still empty here; setGoButtonCallback fills
    // the same member later.
    _acceptButton = offlinetext::acceptButton(this, _panel, &_goCallback);
}

void PracticeFeeDialog::setGoButtonCallback(std::function<void()> callback) {
    _goCallback = std::move(callback);
}

void PracticeFeeDialog::updateCoin(long fee) {
    if (_feeText == nullptr)
        return;
    // The text is set before the line is centred, since its width depends on the digits. A parent
    // 600 wide gives a centre of 300.
    _feeText->setString(textformat::coins(fee));
    // The fee, its coin and the unit on one line, centred in the window.
    offlinetext::centreLine(_panel, {"targetmissiontxt", "ic_coin1", "suffmissiontxt"},
                            _feeText->getParent()->getContentSize().width / 2, COIN_GAP);
}
