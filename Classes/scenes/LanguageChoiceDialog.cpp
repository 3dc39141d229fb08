/*
 * Shows one button per offered language and hands the tapped language's id to the callback given
 * at creation. create() stores the callback, has init() prepare the layout, and only then adds the
 * rows. A tap plays the click sound, hides the dialog without animation and then calls the
 * callback, so the answer arrives once the dialog is closed.
 */
#include "scenes/LanguageChoiceDialog.h"

#include "GlobalNames.h"
#include "base/widget/Theme.h"
#include "base/widget/TintButton.h"
#include "data/LanguageInfo.h"
#include "data/LanguagePack.h"
#include "data/SoundHelper.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

using namespace engine;

LanguageChoiceDialog* LanguageChoiceDialog::create(std::function<void(int)> onChoice) {
    auto* dialog = new LanguageChoiceDialog();
    dialog->_onChoice = std::move(onChoice);
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    // Needs _list, which _initElement() sets; without it no rows are added.
    dialog->__fillList();
    dialog->autorelease();
    return dialog;
}

void LanguageChoiceDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::find<Node>(background, "dialo");
    _list = ui::Helper::find<ui::ListView>(background, "langlist");
    // Both languages' words: no language is chosen yet.
    if (auto* title = ui::Helper::find<ui::Text>(background, "titletxt"))
        title->setString("Ngôn ngữ · Language");
}

void LanguageChoiceDialog::__fillList() {
    if (_list == nullptr)
        return;
    for (LanguageInfo* language : LanguagePack::shared()->languages) {
        auto* row = ui::Layout::create();
        // The row is 72 + 12 = 84 high, so the centred 72-high button keeps 6 free above and
        // below.
        row->setContentSize(Size(_list->getContentSize().width, ROW_HEIGHT + 12));
        auto* button = ui::Button::create();
        theme::styleButton(button, theme::ButtonFlavour::SECONDARY, language->name);
        button->setName("lang_" + std::to_string(language->id));
        button->setContentSize(Size(ROW_WIDTH, ROW_HEIGHT));
        button->setPosition(Vec2(row->getContentSize().width / 2, row->getContentSize().height / 2));
        TintButton::initExtra(button);
        const int id = language->id;
        button->addClickEventListener([this, id](Ref*) {
            SoundHelper::shared()->play(global::SOUND_CLICK);
            // Hiding may drop the last reference to the dialog, and _onChoice is its member, so
            // the dialog is held until the callback returns.
            retain();
            _hide(false);
            if (_onChoice)
                _onChoice(id);
            release();
        });
        row->addChild(button);
        _list->pushBackCustomItem(row);
    }
}
