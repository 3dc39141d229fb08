/*
 * Builds a message dialog from one of two layouts and wires its confirm button to a callback.
 * create picks the layout and sets the title; the setters then fill the texts and skip parts the
 * layout lacks.
 */
#include "base/widget/InfoDialog.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"

using namespace engine;

InfoDialog* InfoDialog::create(bool longContent) {
    auto* dialog = new InfoDialog();
    // Set before initialized(), because _initElement reads it to choose the layout.
    dialog->_longContent = longContent;
    dialog = initialized(dialog);
    if (dialog != nullptr && dialog->_title != nullptr)
        dialog->_title->setString(LocalizedString("INFOMATION_LABEL_TITLE_DIALOG"));
    return dialog;
}

void InfoDialog::_initElement() {
    Node* background = takeBackground(_longContent ? LONG_LAYOUT : LAYOUT, "dialo", PanelAt::BELOW);
    if (background == nullptr) return;
    _contentText = ui::Helper::find<ui::Text>(background, "contenttxt");
    _confirmButton = ui::Helper::find<ui::Button>(background, "confirmbtn");
    if (_confirmButton != nullptr) {
        TintButton::initExtra(_confirmButton);
        _confirmButton->addClickEventListener([this](Ref*) {
            // The callback may drop the last reference the caller keeps.
            retain();
            // The callback runs first, while the dialog is still up; an unset one is skipped and
            // the dialog closes all the same.
            if (_confirmCallback) _confirmCallback();
            _hide(false);
            release();
        });
    }
}

void InfoDialog::setContent(const std::string& text) {
    if (_contentText != nullptr) _contentText->setString(text);
}

void InfoDialog::setConfirmTitle(const std::string& text) {
    if (_confirmButton != nullptr) _confirmButton->setTitleText(text);
}

// Goes to _confirmCallback and leaves the base's _hiddenCallback alone, so only the confirm
// handler runs it.
void InfoDialog::setHiddenCallback(const std::function<void()>& callback) { _confirmCallback = callback; }
