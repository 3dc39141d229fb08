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
    return initialized(new DevInfoDialog());
}

void DevInfoDialog::_initElement() {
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
