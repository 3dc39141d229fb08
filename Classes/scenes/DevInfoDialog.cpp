/*
 * Fills the developer information window from its layout: localized labels, the host's version and
 * two buttons that reach outside the game. A tap on the address asks the host for a mail composer,
 * a tap on the fan page button asks the screen hooks to open the link. Both calls report success
 * as a bool, and a false one ends in __tell, which puts a message window over this dialog.
 */
#include "scenes/DevInfoDialog.h"

#include "base/widget/InfoDialog.h"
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
    return initialized(new DevInfoDialog());
}

void DevInfoDialog::_initElement() {
    // Without the background or the panel there is nothing to fill, so the setup stops before the
    // first lookup.
    if (takeBackground(LAYOUT, "Panel_1", PanelAt::CHILD) == nullptr || _panel == nullptr)
        return;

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
        email->addClickEventListener([this, email](Ref*) {
            const std::string subject = LocalizedString("INFO_MAIL_SUBJECT");
            // The recipient is the button's own title, so the address shown and the address
            // written to are the same text.
            if (!nativecall::mail(subject.c_str(), email->getTitleText().c_str()))
                __tell(LocalizedString("DIALOG_CONTENT_NO_MAIL_PROGRAM"));
        });
    }
    if (auto* fanPage = ui::Helper::find<ui::Button>(_panel, "fbvaluebtn")) {
        TintButton::initExtra(fanPage);
        fanPage->addClickEventListener([this](Ref*) {
            if (!screenhooks::current().openUrl(HomeScene::fanPageLink()))
                __tell(LocalizedString("DIALOG_CONTENT_NO_BROWSER"));
        });
    }
}

// What could not be done, in an information window over this one.
void DevInfoDialog::__tell(const std::string& text) {
    InfoDialog* dialog = InfoDialog::create(false);
    if (dialog == nullptr || getParent() == nullptr)
        return;
    dialog->setContent(text);
    // Added to this dialog's parent and not to the dialog itself, hence the parent test above.
    dialog->show(getParent());
}
