/*
 * Offers emoticon buttons and a list of ready phrases, and passes the one picked to _chatCallback
 * as text. _initElement wires the buttons and the list, the first onEnter fills the rows, and both
 * kinds of tap end in __choose. That method accepts a single pick, reports it at once and posts
 * the closing to the main thread, where _hide runs the hidden callback and detaches the dialog.
 */
#include "scenes/ChatDialog.h"

#include "GlobalNames.h"
#include "base/MainThreadHold.h"
#include "base/widget/TintButton.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"

using namespace engine;

ChatDialog* ChatDialog::create() {
    return initialized(new ChatDialog());
}

ChatDialog::~ChatDialog() {
    for (ui::Button* button : _emoticonButtons)
        button->release();
}

void ChatDialog::_initElement() {
    if (takeBackground(LAYOUT, "Panel_1", PanelAt::BELOW) == nullptr)
        return;
    Node* panel = _panel;
    if (panel == nullptr)
        return;
    const auto& codes = qozuser::UserData::shared()->emoticonNames;
    // The layout counts from 1, so i = 0 looks up "Button_1". A missing button is skipped, which
    // makes later positions in _emoticonButtons differ from i; the tag still carries i.
    for (int i = 0; i < EMOTICON_COUNT; ++i) {
        auto* button = ui::Helper::find<ui::Button>(panel, "Button_" + std::to_string(i + 1));
        if (button == nullptr)
            continue;
        button->retain();
        _emoticonButtons.push_back(button);
        TintButton::initExtra(button);
        button->setTag(i + EMOTICON_TAG_BASE);
        // The button's name becomes the code it sends; a list without the entry keeps the
        // layout's name, which shows as a phrase on the other side.
        if (static_cast<size_t>(i) < codes.size())
            button->setName(codes[i].asString());
        button->addClickEventListener([this](Ref* sender) {
            if (auto* tapped = dynamic_cast<ui::Button*>(sender))
                __choose(tapped->getName());
        });
    }
    _messageList = ui::Helper::find<ui::ListView>(panel, "ListView_1");
    if (_messageList != nullptr) {
        _messageList->setBounceEnabled(true);
        _messageList->setClippingEnabled(true);
        _messageList->addEventListener([this](Ref*, ui::ListView::EventType type) {
            if (type != ui::ListView::EventType::ON_SELECTED_ITEM_END)
                return;
            auto* row = dynamic_cast<ui::Button*>(_messageList->getItem(_messageList->getCurSelectedIndex()));
            if (row != nullptr)
                __choose(row->getTitleText());
        });
    }
}

// Moves the dialog if it hangs under another parent and leaves it alone if it is already under
// this one. The retain keeps it alive between removal and adding, when no parent holds it.
void ChatDialog::show(Node* parent) {
    if (parent == nullptr)
        return;
    retain();
    if (getParent() != nullptr && getParent() != parent)
        removeFromParentAndCleanup(false);
    if (getParent() == nullptr)
        parent->addChild(this);
    release();
}

// The callback runs while the dialog is still attached. It or the removal may drop the last
// outside reference, so the retain lasts until both are done.
void ChatDialog::_hide(bool animated) {
    retain();
    if (_hiddenCallback)
        _hiddenCallback();
    removeFromParentAndCleanup(animated);
    release();
}

void ChatDialog::onEnter() {
    BaseDialog::onEnter();
    // Entering again after a move keeps the existing rows instead of adding the phrases a second
    // time.
    if (!_filled) {
        _filled = true;
        __initDataForMsgList();
    }
}

void ChatDialog::__choose(const std::string& text) {
    // One pick per dialog: a second tap before the posted close has run sends nothing more.
    if (_chosen)
        return;
    _chosen = true;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    // Called before the close is posted, so the receiver has the text before _hiddenCallback runs.
    if (_chatCallback)
        _chatCallback(text);
    // Not removed while its own touch is being handled; held until then, or until the work is
    // dropped unrun (a director reset).
    Director::shared().getScheduler()->performFunctionInMainThread(
        [this, held = holdOnMainThread(this)] { _hide(false); });
}

// For langId 2 the writable folder's "2.plist" wins over the fallback list. Entries that are not
// strings are left out, and the result may be empty.
std::vector<std::string> ChatDialog::fastMessages() {
    FileUtils& files = FileUtils::shared();
    const std::string own = files.getWritablePath() + std::to_string(qozuser::UserData::shared()->langId) + ".plist";
    const ValueVector list = files.getValueVectorFromFile(files.isFileExist(own) ? own : FALLBACK_MESSAGES);
    std::vector<std::string> messages;
    for (const Value& value : list)
        if (value.getType() == Value::Type::STRING)
            messages.push_back(value.asString());
    return messages;
}

ui::Button* ChatDialog::__createMsgButton() {
    Node* root = ui::LayoutLoader::createNode(ROW_LAYOUT);
    auto* row = root != nullptr ? ui::Helper::child<ui::Button>(root, "Button_1") : nullptr;
    if (row == nullptr)
        return nullptr;
    // The row has to survive leaving its layout root, so it is retained before the removal;
    // autorelease then hands that reference on, and the list must take the row soon.
    row->retain();
    row->removeFromParentAndCleanup(false);
    row->autorelease();
    TintButton::initExtra(row);
    return row;
}

void ChatDialog::__initDataForMsgList() {
    if (_messageList == nullptr)
        return;
    int index = 0;
    for (const std::string& message : fastMessages()) {
        ui::Button* row = __createMsgButton();
        // Every row comes from the same layout, so the first failure ends the filling with one log
        // line instead of one per phrase.
        if (row == nullptr) {
            log("ChatDialog: layout \"%s\" has no row", ROW_LAYOUT);
            return;
        }
        row->setTitleText(message);
        // Rows get names the autoplay and the tests can tap.
        row->setName("msg_" + std::to_string(++index));
        _messageList->pushBackCustomItem(row);
    }
}
