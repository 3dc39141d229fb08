/*
 * Fills the information dialog from its layout and connects its two buttons: one opens a mail to
 * the address shown, the other opens the fan page. The setup runs in _initElement and stops early
 * when the background or its panel is missing, leaving the later parts unset.
 */
#include "scenes/DevInfoDialog.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "plugins/NativeCall.h"
#include "scenes/HomeScene.h"
#include "scenes/ScreenHooks.h"

using namespace engine;

DevInfoDialog* DevInfoDialog::create() {
    auto* dialog = new DevInfoDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

void DevInfoDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    if (background == nullptr)
        return;
    _background = background;
    _panel = ui::Helper::child<Node>(background, "Panel_1");
    addChild(background);
    if (_panel == nullptr)
        return;

    // Looks a label up by name and skips it when the layout has none.
    auto setText = [this](const char* name, const std::string& text) {
        if (auto* label = ui::Helper::find<ui::Text>(_panel, name))
            label->setString(text);
    };
    setText("titletxt", LocalizedString("INFO_LABEL_TITLE_DIALOG"));
    setText("versiontxt", LocalizedString("INFO_LABEL_VERSION"));
    setText("versionvaluetxt", nativecall::getVersion());
    setText("emailtxt", LocalizedString("INFO_LABEL_EMAIL"));

    if (auto* email = ui::Helper::find<ui::Button>(_panel, "emailvaluebtn")) {
        TintButton::initExtra(email);
        // The recipient is the button's own title, so the address comes from the layout. Capturing
        // the button is enough, as the listener belongs to it.
        email->addClickEventListener([email](Ref*) {
            const std::string subject = LocalizedString("INFO_MAIL_SUBJECT");
            nativecall::mail(subject.c_str(), email->getTitleText().c_str());
        });
    }
    if (auto* fanPage = ui::Helper::find<ui::Button>(_panel, "fbvaluebtn")) {
        TintButton::initExtra(fanPage);
        fanPage->addClickEventListener([](Ref*) { screenhooks::current().openUrl(HomeScene::fanPageLink()); });
    }
}
