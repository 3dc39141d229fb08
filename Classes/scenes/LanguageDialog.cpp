/*
 * Builds a panel sized to its rows from the language list, reports the chosen row to a listener
 * and then removes itself. Everything is laid out during create(); the owner then sets the
 * listener, the disabled row and whether it can be closed, and calls show() with a parent. A
 * choice, a tap on the background and the close button all end in _hide(), which runs the hidden
 * callback before the dialog leaves its parent.
 */
#include "scenes/LanguageDialog.h"

#include <algorithm>

#include "base/MainThreadHold.h"
#include "data/LanguageInfo.h"
#include "data/LanguagePack.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// The row colour of the current language, which cannot be chosen.
const Color4B DISABLED_TEXT(30, 144, 255, 255);

// Loads a layout and moves its child out of it, sized to the visible area when asked.
ui::Widget* takeChild(const char* layout, const char* child, bool fullScreen) {
    Node* root = ui::LayoutLoader::createNode(layout);
    if (root == nullptr)
        return nullptr;
    auto* node = ui::Helper::child<ui::Widget>(root, child);
    if (node == nullptr)
        return nullptr;
    // Removing the child could drop its last reference, so it is retained first. The autorelease
    // balances that: the caller must add or retain the node before the pool drains.
    node->retain();
    node->removeFromParentAndCleanup(false);
    node->autorelease();
    if (fullScreen) {
        node->setContentSize(Director::shared().getVisibleSize());
        ui::Helper::doLayout(node);
    }
    return node;
}

}  // namespace

LanguageDialog* LanguageDialog::create() {
    auto* dialog = new LanguageDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool LanguageDialog::init() {
    if (!Layer::init())
        return false;
    // A missing layout does not make init() fail; the members stay null, which is why the other
    // methods check them before use.
    _initElement();
    return true;
}

void LanguageDialog::_initElement() {
    _background = takeChild(LAYOUT, "toplo", true);
    if (_background == nullptr)
        return;
    addChild(_background);
    _panel = ui::Helper::child<Node>(_background, "Panel_2");
    _title = ui::Helper::find<ui::Text>(_background, "titletxt");
    _list = ui::Helper::find<ui::ListView>(_background, "languagelv");
    if (_list == nullptr || _panel == nullptr)
        return;

    ui::Widget* model = takeChild(ITEM_LAYOUT, "toplo", false);
    if (model != nullptr) {
        // The list clones this model for each pushBackDefaultItem(), so the row just added is the
        // last item. Rows follow the order of LanguagePack's languages.
        _list->setItemModel(model);
        const std::string writable = FileUtils::shared().getWritablePath();
        for (LanguageInfo* language : LanguagePack::shared()->languages) {
            _list->pushBackDefaultItem();
            ui::Widget* row = _list->getItems().back();
            row->setName("lang_" + std::to_string(language->id));
            // Lets a listener get from the row to its language. The row holds a plain pointer, so
            // the LanguageInfo must outlive it.
            row->setUserData(language);
            if (auto* name = ui::Helper::find<ui::Text>(row, "text"))
                name->setString(language->name);
            // A flag that did not download keeps the layout's blank flag.
            auto* flag = ui::Helper::find<ui::ImageView>(row, "image");
            const std::string flagFile = writable + language->imageFile;
            if (flag != nullptr && !language->imageFile.empty() && FileUtils::shared().isFileExist(flagFile)) {
                // Loading a texture can resize the image view to the picture, so the layout's flag
                // size is saved and put back.
                const Size size = flag->getContentSize();
                flag->loadTexture(flagFile);
                flag->setContentSize(size);
            }
        }
    }

    const Size visible = Director::shared().getVisibleSize();
    const float rowHeight = model != nullptr ? model->getContentSize().height : 0.f;
    // With rows 60 high and a visible height of 640, three languages want 3 * 60 + 80 = 260, and
    // the list gets 260 - 44 - 16 = 200. Ten want 680, are capped at 0.8 * 640 = 512, and scroll
    // in a list 452 high. Without a row model the wanted height is just 80.
    const float wanted = static_cast<float>(LanguagePack::shared()->languages.size()) * rowHeight + PANEL_EXTRA_HEIGHT;
    const float height = std::min(MAX_HEIGHT_SHARE * visible.height, wanted);
    _panel->setContentSize(Size(_panel->getContentSize().width, height));
    ui::Helper::doLayout(_panel);
    _list->setContentSize(
        Size(_list->getContentSize().width, std::max(0.f, height - LIST_TOP_SPACE - LIST_BOTTOM_SPACE)));
    _list->setPosition(Vec2(_list->getPositionX(), LIST_BOTTOM_SPACE));
    _list->jumpToTop();

    // _closable is read at the tap, not here, so setClosable() still takes effect after the
    // handlers are set.
    _background->addClickEventListener([this](Ref*) {
        if (_closable)
            _hide(false);
    });
    // The visible way out of a closable list, in the corner of the panel as it is now sized.
    _closeButton = ui::Helper::child<ui::Button>(_panel, "langclosebtn");
    if (_closeButton != nullptr) {
        _closeButton->setPosition(Vec2(_panel->getContentSize().width - CLOSE_INSET, height - CLOSE_INSET));
        _closeButton->setVisible(_closable);
        _closeButton->addClickEventListener([this](Ref*) {
            if (_closable)
                _hide(false);
        });
    }
    _list->addEventListener([this](Ref* sender, ui::ListView::EventType type) { __onListEvent(sender, type); });
}

void LanguageDialog::__onListEvent(Ref* sender, ui::ListView::EventType type) {
    if (type != ui::ListView::EventType::ON_SELECTED_ITEM_END || _list == nullptr)
        return;
    // This is a row position, compared with _disabledIndex, whose -1 means that no row is
    // disabled. A tap on the disabled row neither reaches the listener nor closes the dialog.
    const long selected = _list->getCurSelectedIndex();
    if (_disabledIndex >= 0 && selected == _disabledIndex)
        return;
    // The listener runs while the list still exists, so it can read the selected row. The dialog
    // is dismissed afterwards even when no listener is set.
    if (_itemClickListener)
        _itemClickListener(sender, type);
    // Not from inside the list's own handler: the list would be freed under it.
    Director::shared().getScheduler()->performFunctionInMainThread(
        [this, held = holdOnMainThread(this)] { dismiss(false); });
}

void LanguageDialog::setClosable(bool closable) {
    _closable = closable;
    if (_closeButton != nullptr)
        _closeButton->setVisible(closable);
}

void LanguageDialog::setDisableItemIndex(int index) {
    if (_list == nullptr || index < 0 || index >= static_cast<int>(_list->getItems().size()))
        return;
    // The index is the row's position in the list, not the language id used in the row's name.
    _disabledIndex = index;
    if (auto* name = ui::Helper::find<ui::Text>(_list->getItem(index), "text"))
        name->setTextColor(DISABLED_TEXT);
}

void LanguageDialog::show(Node* parent) {
    log("show language dialog");
    if (parent == nullptr)
        return;
    parent->addChild(this);
    if (_background != nullptr) {
        _background->stopAllActions();
        _background->setOpacity(0);
        _background->runAction(FadeIn::create(BACKGROUND_FADE_IN));
    }
    if (_panel != nullptr) {
        _panel->stopAllActions();
        // The panel starts partly visible and slightly small, then springs to full size in 0.5 s
        // while its opacity reaches full in 0.3 s.
        _panel->setOpacity(180);
        _panel->setScale(0.9f);
        _panel->runAction(
            Spawn::create(EaseElasticOut::create(ScaleTo::create(PANEL_SCALE_IN, 1.f)), FadeIn::create(PANEL_FADE_IN)));
    }
}

void LanguageDialog::_hide(bool animated) {
    auto remove = [this] {
        // The callback or removeFromParent() may drop the last reference, so the dialog holds
        // itself until both are done. The callback runs while the dialog is still attached.
        retain();
        if (_hiddenCallback)
            _hiddenCallback();
        removeFromParent();
        log("removed from parent");
        release();
    };
    if (!animated || _background == nullptr) {
        remove();
        return;
    }
    // Also cancels a fade-out still running, along with its pending removal, so a repeated
    // animated hide starts the fade again and removes the dialog once.
    _background->stopAllActions();
    _background->runAction(Sequence::create(FadeOut::create(HIDE_FADE), CallFunc::create(remove)));
}
