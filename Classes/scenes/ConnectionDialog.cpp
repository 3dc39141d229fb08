/*
 * Fills the shared dialog from the layout name and text keys that the subclass gave to the
 * constructor. A missing background ends the setup, and a missing label or button is skipped. A
 * tap on the button calls __onButtonTapped, which each concrete subclass has to supply.
 */
#include "scenes/ConnectionDialog.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"

using namespace engine;

void ConnectionDialog::_initElement() {
    Node* background = takeBackground(_texts.layout, "dialo", PanelAt::BELOW);
    if (background == nullptr)
        return;
    if (auto* title = ui::Helper::find<ui::Text>(background, "titletxt"))
        title->setString(LocalizedString(_texts.titleKey));
    if (auto* content = ui::Helper::find<ui::Text>(background, "contenttxt"))
        content->setString(LocalizedString(_texts.contentKey));
    _reconnectButton = ui::Helper::find<ui::Button>(background, "reconnectbtn");
    if (_reconnectButton != nullptr) {
        TintButton::initExtra(_reconnectButton);
        _reconnectButton->setTitleText(LocalizedString(_texts.buttonKey));
        _reconnectButton->addClickEventListener([this](Ref*) { __onButtonTapped(); });
    }
}
