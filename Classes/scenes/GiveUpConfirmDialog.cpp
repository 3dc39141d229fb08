/*
 * Builds a yes/no dialog from a layout file, fills in localized texts and passes a "yes" on to a
 * callback that the owner sets with setCallback(). _initElement() collects the nodes, and create()
 * then judges by _panel whether that worked. Texts and buttons may be absent from the layout; each
 * is skipped if so.
 */
#include "scenes/GiveUpConfirmDialog.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"

using namespace engine;

GiveUpConfirmDialog* GiveUpConfirmDialog::create() {
    auto* dialog = new GiveUpConfirmDialog();
    // _panel stays null when the layout or its "dialo" node is missing. The object has no other
    // owner yet, so it is deleted directly; after autorelease() that would free it twice.
    if (!dialog->init() || dialog->_panel == nullptr) {
        delete dialog;
        return nullptr;
    }
    if (dialog->_title != nullptr)
        dialog->_title->setString(LocalizedString("INFOMATION_LABEL_TITLE_DIALOG"));
    dialog->autorelease();
    return dialog;
}

void GiveUpConfirmDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::find<Node>(background, "dialo");
    _contentText = ui::Helper::find<ui::Text>(background, "contenttxt");
    _yesButton = ui::Helper::find<ui::Button>(background, "yesbtn");
    _noButton = ui::Helper::find<ui::Button>(background, "nobtn");
    if (_contentText != nullptr)
        _contentText->setString(LocalizedString("DIALOG_CONFIRM_MISSION_CONTENT"));
    if (_yesButton != nullptr) {
        TintButton::initExtra(_yesButton);
        _yesButton->setTitleText(LocalizedString("DIALOG_CONFIRM_MISSION_BUTTON_YES"));
        _yesButton->addClickEventListener([this](Ref*) {
            // The callback replaces the screen, which drops the dialog.
            retain();
            // Disabled before the callback runs, so a second tap cannot trigger it again.
            _yesButton->setTouchEnabled(false);
            if (_callback)
                _callback();
            release();
        });
    }
    if (_noButton != nullptr) {
        TintButton::initExtra(_noButton);
        _noButton->setTitleText(LocalizedString("DIALOG_CONFIRM_MISSION_BUTTON_NO"));
        _noButton->addClickEventListener([this](Ref*) { _hide(false); });
    }
}

void GiveUpConfirmDialog::setContent(const std::string& text) {
    if (_contentText != nullptr)
        _contentText->setString(text);
}

void GiveUpConfirmDialog::setCallback(std::function<void()> callback) {
    _callback = std::move(callback);
}
