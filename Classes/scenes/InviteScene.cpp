/*
 * Shows a screen with two tabs sharing one list view: friends to invite, and players online to
 * challenge. Friends come from FacebookHelper, which owns the list, and their rows are added a
 * page at a time. Players come from an OnlineListRequest, whose reply is posted to the main thread
 * and kept in challengePlayers. The flag _onlineTab decides what a tap, a scroll to the end or a
 * late reply may do, so a tab switch sets it before touching the list. After invitations go out,
 * the invited friends leave the list and coin claims are sent, their grants added up into one
 * message. Listeners are added in onEnter and taken off in onExit.
 */
#include "scenes/InviteScene.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "GlobalNames.h"
#include "base/widget/BusyDialog.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/Theme.h"
#include "base/widget/TintButton.h"
#include "data/AssetHelper.h"
#include "data/Downloader.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "msocket/SocketController.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/requests/InviteRequest.h"
#include "msocket/requests/OnlineListRequest.h"
#include "msocket/responses/AnswerInvitingResponse.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/OnlineListResponse.h"
#include "msocket/responses/OnlinePlayerData.h"
#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "scenes/ScreenRouter.h"

using namespace engine;
using qozuser::FacebookHelper;
using qozuser::FacebookUserData;

namespace {

// These tags must match the children of the row layout's Panel_1. A child that is missing or of
// another type is skipped, so the row appears without its mark or name.
constexpr int CHECK_TAG = 0;
constexpr int NAME_TAG = 2;
constexpr char AVATAR[] = "avatarsp";
constexpr char LOADING_ROW[] = "loading";
// The width a picture is scaled to in a row, used on both tabs so that photos and numbered avatars
// come out equally large.
constexpr float AVATAR_SIZE = 64.f;
constexpr char TAB_SELECTED[] = "c_btn_select.png";
constexpr char TAB_NORMAL[] = "c_btn_tab_normal.png";
// The header's width on the players-online tab, where the select-all box is away.
constexpr float ONLINE_HEADER_WIDTH = 300.f;
constexpr float HEADER_MARGIN = 16.f;
// A name longer than this is cut with an ellipsis so that it stays on its row.
constexpr size_t NAME_CHARACTERS = 24;

// Actions already running are stopped first, so a second call does not add a second rotation and
// make the icon turn faster.
void turnForever(Node* node) {
    if (node == nullptr)
        return;
    node->stopAllActions();
    node->runAction(RepeatForever::create(RotateBy::create(InviteScene::TURN_SECONDS, 360.f)));
}

// Gives null for a row that carries no friend, such as the loading row or a player's row.
// shownRows, __toggleRow and __selectAll rely on this to tell friend rows from others.
FacebookUserData* friendOf(Node* row) {
    return row ? dynamic_cast<FacebookUserData*>(row->getUserObject()) : nullptr;
}

// The counterpart of friendOf for the online tab: null for rows that carry something other than a
// player, so __challenge and the photo update can be handed any row.
msocket::OnlinePlayerData* playerOf(Node* row) {
    return row ? dynamic_cast<msocket::OnlinePlayerData*>(row->getUserObject()) : nullptr;
}

// The row's mark (its node is named after the picture it shows).
void showMark(Node* row, const char* frame) {
    auto* check = row ? dynamic_cast<ui::ImageView*>(row->getChildByTag(CHECK_TAG)) : nullptr;
    if (check == nullptr)
        return;
    check->loadTexture(frame, ui::TextureResType::PLIST);
    check->setName(frame);
}

void showCheck(Node* row, bool selected) {
    showMark(row, selected ? InviteScene::SELECTED : InviteScene::UNSELECTED);
}

const char* challengeMark(const msocket::OnlinePlayerData* player) {
    return player->invited ? InviteScene::SELECTED : InviteScene::CHALLENGE;
}

// Puts a picture into the row's round avatar holder, fitted to its size.
void showAvatar(Node* row, Texture2D* texture) {
    Node* holder = row ? ui::Helper::find<Node>(row, AVATAR) : nullptr;
    if (holder == nullptr || texture == nullptr)
        return;
    holder->removeAllChildren();
    Node* shown = AssetHelper::shared()->showAvatarFacebook(texture, holder);
    if (shown)
        shown->setScale(AVATAR_SIZE / 96.f);
}

}  // namespace

// Counts UTF-8 characters, not bytes, and cuts just before the first character over the limit, so
// a multi-byte character is never split. With a limit of 3, "abcd" reaches i = 3 with three
// characters counted and becomes "abc" plus the ellipsis, while "abc" ends the loop and comes back
// whole.
std::string InviteScene::shortName(const std::string& name, size_t maxCharacters) {
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue;
        if (characters == maxCharacters)
            return name.substr(0, i) + "\u2026";
        ++characters;
    }
    return name;
}

// Puts the value in place of the first conversion found, without handing translated text to
// printf, where a wrong conversion would be undefined behaviour. "You get %d coins" with 50 gives
// "You get 50 coins". A text with none of the four conversions comes back unchanged.
std::string InviteScene::formatNumber(const std::string& format, long value) {
    // The search goes on two characters after a percent sign that starts no known conversion, so
    // an escaped "%%" is passed over as a pair: in "%%d" the second sign is not taken for the
    // start of "%d".
    for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2)) {
        for (const char* conversion : {"%ld", "%d", "%i", "%s"}) {
            if (format.compare(at, std::strlen(conversion), conversion) == 0)
                return format.substr(0, at) + std::to_string(value) + format.substr(at + std::strlen(conversion));
        }
    }
    return format;
}

Scene* InviteScene::createScene() {
    auto* layer = new InviteScene();
    // Until autorelease is called the layer has no other owner, so a failed init must delete it
    // here. After autorelease the scene that wraps it has to hold the reference.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return BaseScene::wrapInScene(layer, screens::INVITE);
}

// Gives back the references this class took itself: the players retained from the last online list
// and the two row templates. The keys of avatarRows are the picture files asked for by this
// screen, and their textures are unloaded whatever became of the rows.
InviteScene::~InviteScene() {
    for (msocket::OnlinePlayerData* player : challengePlayers)
        player->release();
    if (_rowModel)
        _rowModel->release();
    if (_loadingRow)
        _loadingRow->release();
    for (auto& [path, row] : avatarRows)
        AvatarFBLoader::getInstance()->unloadFromFile(path);
}

bool InviteScene::init() {
    if (!BaseUIScene::init())
        return false;
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    // A missing layout is logged but does not fail init, so the scene still opens, only without
    // its controls. That is why the other methods test node pointers before using them.
    if (root == nullptr) {
        log("InviteScene: layout %s missing", LAYOUT);
        return true;
    }
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    addChild(root);
    _backButton = ui::Helper::find<ui::Button>(root, "backbtn");
    _inviteButton = ui::Helper::find<ui::Button>(root, "invitebtn");
    _inviteTabButton = ui::Helper::find<ui::Button>(root, "invitetabbtn");
    _selectAllButton = ui::Helper::find<ui::Button>(root, "selectbtn");
    _onlineTabButton = ui::Helper::find<ui::Button>(root, "onlinetabbtn");
    _counterText = ui::Helper::find<ui::Text>(root, "Text_1");
    _headerText = ui::Helper::find<ui::Text>(root, "headertitletxt");
    _listView = ui::Helper::find<ui::ListView>(root, "ListView");
    _loadingIcon = ui::Helper::find<Node>(root, "loadingiconsp");

    // The template sits in a layout tree that is not added to the scene, so it needs its own
    // reference to outlive that tree. Rows on both tabs are clones of it.
    if (Node* rows = ui::LayoutLoader::createNode(ROW_LAYOUT)) {
        if ((_rowModel = ui::Helper::find<ui::Widget>(rows, "Panel_1")))
            _rowModel->retain();
    }
    // One loading row is made and reused for the life of the screen. The retained reference lets
    // it be taken out of the list and put back without being destroyed.
    if (Node* loading = ui::LayoutLoader::createNode(LOADING_ROW_LAYOUT)) {
        if ((_loadingRow = ui::Helper::find<ui::Widget>(loading, "Panel_1"))) {
            _loadingRow->retain();
            _loadingRow->setName(LOADING_ROW);
            turnForever(ui::Helper::find<Node>(_loadingRow, "Sprite_1"));
        }
    }

    for (ui::Button* button : {_backButton, _inviteButton, _inviteTabButton, _selectAllButton, _onlineTabButton})
        if (button)
            TintButton::initExtra(button);
    if (_counterText)
        _counterText->setVisible(false);
    // The layout's own size, area and position are saved before anything changes them. __setHeader
    // restores them when the friends' tab returns, and takes a font size of zero to mean that
    // nothing was saved.
    if (_headerText) {
        _headerFontSize = _headerText->getFontSize();
        _headerArea = _headerText->getTextAreaSize();
        _headerPosition = _headerText->getPosition();
        _headerText->setString(LocalizedString("INVITE_LABEL_SELECT_ALL"));
    }
    if (_listView) {
        _listView->setVisible(false);
        _listView->setBounceEnabled(true);
        // One listener serves both tabs, because the list view is shared. The meaning of a tap is
        // decided at the moment it comes: a challenge on the online tab, a selection change on the
        // friends' tab.
        _listView->addEventListener([this](Ref*, ui::ListView::EventType type) {
            if (type != ui::ListView::EventType::ON_SELECTED_ITEM_END)
                return;
            ui::Widget* row = _listView->getItem(_listView->getCurSelectedIndex());
            if (_onlineTab)
                __challenge(row);
            else
                __toggleRow(row);
        });
        // Paging is for friends only. The online players are put into the list in one go, so
        // reaching the end of their tab must not append friend rows.
        _listView->addScrollEventListener([this](Ref*, ui::ListView::ScrollEventType type) {
            if (type == ui::ListView::ScrollEventType::SCROLL_TO_BOTTOM && !_onlineTab)
                __addPage();
        });
    }
    if (_loadingIcon) {
        _loadingIcon->setVisible(false);
        turnForever(_loadingIcon);
    }
    if (_backButton) {
        _backButton->setTitleText(LocalizedString("COMMON_BUTTON_BACK_UPPER"));
        _backButton->addClickEventListener([](Ref*) {
            SoundHelper::shared()->play(global::SOUND_CLICK);
            ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, BACK_SLIDE);
        });
        backKeyPresses(_backButton);
    }
    // The button takes no touch until __fillList has found friends to invite. From then on it
    // follows the selection.
    if (_inviteButton) {
        _inviteButton->setTitleText(LocalizedString("INVITE_BUTTON_INVITE"));
        _inviteButton->setTouchEnabled(false);
        _inviteButton->addClickEventListener([this](Ref*) { __invite(); });
    }
    if (_inviteTabButton) {
        _inviteTabButton->setTitleText(LocalizedString("INVITE_BUTTON_TAB_INVITE"));
        _inviteTabButton->setVisible(true);
        _inviteTabButton->addClickEventListener([this](Ref*) { __showInviteTab(); });
    }
    if (_onlineTabButton) {
        _onlineTabButton->setTitleText(LocalizedString("INVITE_BUTTON_TAB_ONLINE"));
        _onlineTabButton->addClickEventListener([this](Ref*) { __showOnlineTab(); });
    }
    __showTabs();
    // The box starts empty and disabled, since there is nothing to select yet. __fillList enables
    // it and shows it ticked once friends are there.
    if (_selectAllButton) {
        _selectAllButton->loadTextureNormal(UNSELECTED, ui::TextureResType::PLIST);
        _selectAllButton->setEnabled(false);
        _selectAllButton->addClickEventListener([this](Ref*) { __selectAll(); });
    }
    return true;
}

void InviteScene::onEnter() {
    BaseUIScene::onEnter();
    EventDispatcher* events = Director::shared().getEventDispatcher();
    // Registers a listener and keeps a retained pointer to it, so that onExit can remove exactly
    // these. The callbacks capture this, so they must not outlive the screen's time on stage.
    auto add = [&](const char* name, std::function<void(EventCustom*)> callback) {
        EventListenerCustom* listener = events->addCustomEventListener(name, std::move(callback));
        listener->retain();
        _listeners.push_back(listener);
    };
    add(global::EVENT_DOWNLOAD_SUCCEED, [this](EventCustom* event) {
        if (auto* path = static_cast<const char*>(event->getUserData()))
            __receiveDownloaded(path);
    });
    // These two events end what __invite began: either one closes the busy dialog, so both need a
    // listener for as long as invitations can be sent.
    add(FacebookHelper::EVENT_SEND_INVITABLE_SUCCEED, [this](EventCustom*) { __invitationsSent(); });
    add(FacebookHelper::EVENT_SEND_INVITABLE_FAIL, [](EventCustom*) { BusyDialog::hide(); });
    // The loader announces on the main thread.
    NotificationCenter::shared().addObserver(
        this, [this](Ref* object) { __receivePlayerPhoto(object); }, AvatarFBLoaderLoadedNotification);
}

// The list is filled after the transition rather than in onEnter. If the friends are not loaded
// yet, the loading icon shows and a one-time listener waits for them.
void InviteScene::onEnterTransitionDidFinish() {
    BaseUIScene::onEnterTransitionDidFinish();
    FacebookHelper* helper = FacebookHelper::shared();
    if (helper->isInvitableLoaded()) {
        __fillList();
        return;
    }
    if (_loadingIcon)
        _loadingIcon->setVisible(true);
    if (_listView)
        _listView->setVisible(false);
    // The check keeps a second listener from being added while one is waiting. It is registered
    // before loadInviteList is called, so a success announced straight away is not missed.
    if (!_listLoadedListener) {
        _listLoadedListener = Director::shared().getEventDispatcher()->addCustomEventListener(
            FacebookHelper::EVENT_GET_INVITABLE_FRIENDS_SUCCESS, [this](EventCustom*) {
                // The listener takes itself off after its first call and clears the member, so
                // that onExit does not release it a second time.
                Director::shared().getEventDispatcher()->removeEventListener(_listLoadedListener);
                _listLoadedListener->release();
                _listLoadedListener = nullptr;
                __fillList();
            });
        _listLoadedListener->retain();
    }
    helper->loadInviteList();
}

void InviteScene::onExit() {
    EventDispatcher* events = Director::shared().getEventDispatcher();
    for (EventListenerCustom* listener : _listeners) {
        events->removeEventListener(listener);
        listener->release();
    }
    _listeners.clear();
    // Still set only when the player leaves before the friends have loaded. Without this the
    // waiting callback would later run __fillList on a screen that has gone.
    if (_listLoadedListener) {
        events->removeEventListener(_listLoadedListener);
        _listLoadedListener->release();
        _listLoadedListener = nullptr;
    }
    NotificationCenter::shared().removeAllObservers(this);
    FacebookHelper::shared()->resetInviteList();
    BaseUIScene::onExit();
}

// Starts the friends' tab afresh with every friend selected. It also runs on each return to the
// tab, so a selection made before visiting the online tab is not kept. With no friends the list is
// not shown and the counter hides itself.
void InviteScene::__fillList() {
    // The friends' list comes back when its tab does.
    if (_onlineTab)
        return;
    if (_loadingIcon)
        _loadingIcon->setVisible(false);
    std::vector<FacebookUserData*>& friends = FacebookHelper::shared()->getInvitableList();
    if (!friends.empty() && _listView) {
        if (_selectAllButton) {
            _selectAllButton->setEnabled(true);
            _selectAllButton->loadTextureNormal(SELECTED, ui::TextureResType::PLIST);
            _allSelected = true;
        }
        _listView->setVisible(true);
        // __addPage works out where to start from the rows in the list, so the list must be
        // emptied first for the page to begin at friend 0.
        _listView->removeAllItems();
        for (FacebookUserData* f : friends)
            f->selected = true;
        __addPage();
        if (_inviteButton)
            _inviteButton->setTouchEnabled(true);
    }
    __updateCounter();
}

// Besides being a count, this is the index of the next friend to show, because the shown rows
// stand for the first entries of the friends' list. The loading row carries no friend and so does
// not count.
int InviteScene::shownRows() const {
    int rows = 0;
    if (_listView)
        for (ui::Widget* item : _listView->getItems())
            rows += friendOf(item) ? 1 : 0;
    return rows;
}

int InviteScene::selectedRows() const {
    // Selection is the whole list's: rows not yet shown are invited as they are selected.
    int selected = 0;
    for (const FacebookUserData* f : FacebookHelper::shared()->getInvitableList())
        selected += f->selected ? 1 : 0;
    return selected;
}

// Appends the next PAGE friends, or as many as are left. It keeps the rule that with k friend rows
// shown, these belong to friends 0 to k - 1, which is what lets shownRows serve as the starting
// index.
void InviteScene::__addPage() {
    if (_listView == nullptr || _rowModel == nullptr)
        return;
    std::vector<FacebookUserData*>& friends = FacebookHelper::shared()->getInvitableList();
    const int shown = shownRows();
    const int n = static_cast<int>(friends.size());
    // The friends not shown yet are shuffled among themselves; the rows already shown keep
    // their friends.
    for (int i = shown + 1; i < n; ++i) {
        // j runs from shown to i, so no swap reaches a friend that already has a row. With 20 rows
        // shown, the first step has i = 21 and j = 20 + rand() % 2, that is 20 or 21.
        int j = shown + std::rand() % (i - shown + 1);
        std::swap(friends[i], friends[j]);
    }
    const int end = std::min(shown + PAGE, n);
    log("Need insert more item from start: %d to %d", shown, end);
    // The loading row has to leave before new rows are appended, otherwise it would end up in the
    // middle of the list. __placeLoadingRow puts it back at the end.
    if (_loadingRow && _loadingRow->getParent())
        _listView->removeItem(_listView->getIndex(_loadingRow));
    for (int i = shown; i < end; ++i) {
        FacebookUserData* f = friends[i];
        ui::Widget* row = _rowModel->clone();
        row->setName("friend_" + std::to_string(_nextRowNumber++));
        // Row and friend point to each other: a tap finds the friend through the row, and
        // __invitationsSent finds the row through the friend. Whatever clears the list must
        // therefore clear f->row too.
        row->setUserObject(f);
        f->row = row;
        if (auto* name = dynamic_cast<ui::Text*>(row->getChildByTag(NAME_TAG)))
            name->setString(shortName(f->name, NAME_CHARACTERS));
        showCheck(row, f->selected);
        _listView->pushBackCustomItem(row);
        AvatarFBLoader* loader = AvatarFBLoader::getInstance();
        std::string path = AvatarFBLoader::relativePathFor(f->inviteId);
        // The friend's photo when it is here, the stand-in until it comes.
        showAvatar(row, loader->loadTexture(f->inviteId));
        if (!loader->isPhotoExist(f->inviteId) && !f->pictureUrl.empty()) {
            avatarRows[path] = row;
            qozuser::Downloader::shared()->downloadUnorder(f->pictureUrl, path, qozuser::IMAGE, nullptr);
        }
    }
    __placeLoadingRow();
}

// Keeps the loading row last, and present only while some friends have no row yet. It is always
// taken out first, so it cannot be in the list twice.
void InviteScene::__placeLoadingRow() {
    if (_loadingRow == nullptr || _listView == nullptr)
        return;
    if (_loadingRow->getParent())
        _listView->removeItem(_listView->getIndex(_loadingRow));
    if (shownRows() < static_cast<int>(FacebookHelper::shared()->getInvitableList().size()))
        _listView->pushBackCustomItem(_loadingRow);
}

void InviteScene::__receiveDownloaded(const std::string& path) {
    // The event may be for a file this screen did not ask for, or for a row that went away when
    // the tab changed and left a null behind. Both are ignored.
    auto it = avatarRows.find(path);
    if (it == avatarRows.end() || it->second == nullptr)
        return;
    showAvatar(it->second, AvatarFBLoader::getInstance()->loadTextureFromFile(path));
}

// Shows selected over total, for example "3/20". The total is the whole friends' list, including
// those without a row.
void InviteScene::__updateCounter() {
    if (_counterText == nullptr)
        return;
    const size_t n = FacebookHelper::shared()->getInvitableList().size();
    _counterText->setVisible(n > 0);
    if (n > 0)
        _counterText->setString(std::to_string(selectedRows()) + "/" + std::to_string(n));
}

void InviteScene::__updateInviteButton() {
    if (_inviteButton)
        _inviteButton->setTouchEnabled(selectedRows() > 0);
}

// Flips one friend and brings mark, counter and invite button into line. _allSelected is left
// alone, so it remembers the last press of the select-all box and not the state of single rows.
void InviteScene::__toggleRow(ui::Widget* row) {
    FacebookUserData* f = friendOf(row);
    if (f == nullptr || row->getName() == LOADING_ROW)
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    f->selected = !f->selected;
    showCheck(row, f->selected);
    __updateCounter();
    __updateInviteButton();
}

void InviteScene::__selectAll() {
    if (_selectAllButton == nullptr || _listView == nullptr)
        return;
    // The box flips its own last state, whatever the count says. If all were selected and the
    // player unticked one row, the next press clears the rest.
    const bool select = !_allSelected;
    // Every friend, shown or not: what the counter says is what the invite button sends.
    for (FacebookUserData* f : FacebookHelper::shared()->getInvitableList())
        f->selected = select;
    for (ui::Widget* item : _listView->getItems()) {
        if (friendOf(item) != nullptr)
            showCheck(item, select);
    }
    const char* frame = select ? SELECTED : UNSELECTED;
    _selectAllButton->loadTextureNormal(frame, ui::TextureResType::PLIST);
    _allSelected = select;
    __updateCounter();
    if (_inviteButton)
        _inviteButton->setTouchEnabled(select);
}

void InviteScene::__invite() {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    std::vector<FacebookUserData*> chosen;
    for (FacebookUserData* f : FacebookHelper::shared()->getInvitableList())
        if (f->selected)
            chosen.push_back(f);
    // Returns before the busy dialog opens, because with nobody chosen nothing is sent and no
    // event would come to close it.
    if (chosen.empty())
        return;
    BusyDialog::show(LocalizedString("DIALOG_GEAR_PROCCESSING_TITLE"));
    FacebookHelper::shared()->sendInviteToFriend(chosen, nullptr);
}

// Runs when the invitations have gone out, and takes every friend still marked as selected to be
// invited. The order matters: names and rows are collected while the friends are alive, then the
// list shrinks, then the view is brought into line, and last the coin claims go out.
void InviteScene::__invitationsSent() {
    BusyDialog::hide();
    std::vector<FacebookUserData*>& friends = FacebookHelper::shared()->getInvitableList();
    // One pass over the list: the invited friends leave it (in order), their rows and awaited
    // pictures with them.
    std::vector<std::string> names;
    // Holds row pointers for comparison, so that matching list items and awaited pictures takes
    // one pass over each instead of a search per friend.
    std::unordered_set<Node*> goneRows;
    std::vector<FacebookUserData*> kept;
    kept.reserve(friends.size());
    for (FacebookUserData* f : friends) {
        if (!f->selected) {
            kept.push_back(f);
            continue;
        }
        if (f->row)
            goneRows.insert(f->row);
        f->row = nullptr;
        // The name is copied before the friend is released, since that release may be the last
        // one. The claims at the end are built from these copies.
        names.push_back(f->name);
        f->release();  // the list's reference
    }
    // The kept friends stay in their old order, so those with rows still come first and the rule
    // __addPage depends on holds.
    friends.swap(kept);
    if (_listView && !goneRows.empty()) {
        // Only the shown rows (a page or a few) are looked at, from the end so indices hold.
        const auto& items = _listView->getItems();
        for (long index = static_cast<long>(items.size()) - 1; index >= 0; --index)
            if (goneRows.count(items[static_cast<size_t>(index)]))
                _listView->removeItem(index);
    }
    // Dropping these entries keeps a picture that finishes later from being put into a row that
    // has left the list.
    std::erase_if(avatarRows, [&goneRows](const auto& entry) { return goneRows.count(entry.second) != 0; });
    // A new page is added only when less than a full page remains and friends without a row exist.
    // Otherwise scrolling to the end brings the next one.
    if (shownRows() < static_cast<int>(friends.size()) && shownRows() < PAGE)
        __addPage();
    // Needed even when no page was added: if every remaining friend now has a row, the loading row
    // must go.
    __placeLoadingRow();
    __updateCounter();
    __updateInviteButton();
    if (friends.empty()) {
        if (_listView)
            _listView->setVisible(false);
        if (_selectAllButton)
            _selectAllButton->setEnabled(false);
    }
    // Many names make several claims, each well inside a frame; their rewards are shown once,
    // added up, when the last reply is in.
    std::vector<msocket::FreeChargeRequest*> claims = msocket::FreeChargeRequest::createInvitableTypes(names);
    // Added to, not set, because replies to claims from an earlier round of invitations may still
    // be outstanding.
    _claimsAwaited += static_cast<int>(claims.size());
    for (msocket::FreeChargeRequest* claim : claims)
        msocket::SocketController::shared()->send(claim);
}

// Sorts server replies by type. Work on members and nodes is posted to the main thread, so the
// state may have changed by the time it runs, and the posted code checks again what it needs.
void InviteScene::_receiveMsgResponse(Ref* object) {
    BaseUIScene::_receiveMsgResponse(object);
    if (auto* list = dynamic_cast<msocket::OnlineListResponse*>(object)) {
        // The server answers an empty list with a failure: both mean nobody to challenge.
        postToMainThread(
            [this, list] {
                if (!_onlineTab)
                    return;  // the player went back to the friends' tab meanwhile
                for (msocket::OnlinePlayerData* player : challengePlayers)
                    player->release();
                challengePlayers.clear();
                // After a failed reply every player is skipped, which leaves challengePlayers
                // empty and shows the "no players" header. Entries with user id 0 are dropped as
                // well.
                for (msocket::OnlinePlayerData* player : list->players) {
                    if (!list->success || player->userId == 0)
                        continue;
                    // challengePlayers outlives the reply, so each player is retained here. The
                    // matching release comes with the next list, on the return to the friends'
                    // tab, or in the destructor.
                    player->retain();
                    challengePlayers.push_back(player);
                }
                __showChallengePlayers();
            },
            list);
        return;
    }
    if (auto* answer = dynamic_cast<msocket::AnswerInvitingResponse*>(object)) {
        // An accepted challenge goes on with the match reply; a refused one is said here.
        if (!answer->success)
            postToMainThread([this] { __challengeDeclined(); });
        return;
    }
    auto* charge = dynamic_cast<msocket::FreeChargeResponse*>(object);
    if (charge == nullptr)
        return;
    // A failed claim or a grant that is not positive counts as 0, but is still posted, because its
    // reply must be counted off.
    const long granted = charge->success && charge->grantedCoin > 0 ? charge->grantedCoin : 0;
    postToMainThread([this, granted] {
        _claimedCoins += granted;
        // With three claims answered by 50, 0 and 100, the count goes 3, 2, 1, 0; the first two
        // replies return here and the last shows 150. A reply that comes when none is awaited does
        // not return here and is shown at once if it brought coins.
        if (_claimsAwaited > 0 && --_claimsAwaited > 0)
            return;
        const long coins = _claimedCoins;
        _claimedCoins = 0;
        // Claims the server did not pay for (already rewarded, capped) show nothing.
        if (coins <= 0)
            return;
        InfoDialog* dialog = InfoDialog::create(false);
        if (dialog == nullptr)
            return;
        dialog->setContent(formatNumber(LocalizedString("DIALOG_CONTENT_FREE_CHARGE_INVITABLE_TYPE"), coins));
        dialog->show(getDialogLayer());
    });
}

// ---- players online ----

void InviteScene::__showTabs() {
    auto show = [](ui::Button* tab, bool chosen) {
        if (tab == nullptr)
            return;
        tab->loadTextureNormal(chosen ? TAB_SELECTED : TAB_NORMAL);
        // The chosen tab takes no touch; the other one switches.
        tab->setTouchEnabled(!chosen);
    };
    show(_inviteTabButton, !_onlineTab);
    show(_onlineTabButton, _onlineTab);
}

// Sets the text, then switches the header between its wide place on the online tab and the place
// saved by init. The geometry is set on every call, so calling it twice with the same tab does no
// harm.
void InviteScene::__setHeader(const std::string& text, bool onlineTab) {
    if (_headerText == nullptr)
        return;
    _headerText->setString(text);
    if (_headerFontSize <= 0)
        return;
    if (onlineTab) {
        // Without the select-all box the header may run to the bar's right edge, in the label size.
        Node* bar = _headerText->getParent();
        const float right = bar ? bar->getContentSize().width - HEADER_MARGIN : _headerPosition.x;
        const Size area(ONLINE_HEADER_WIDTH, _headerArea.height);
        _headerText->setFontSize(theme::TYPE_LABEL);
        _headerText->setTextAreaSize(area);
        _headerText->setContentSize(area);
        // Places the text so that its right edge lands on right, whatever its anchor. With a bar
        // 640 wide, right is 640 - 16 = 624; with an anchor of 0.5 and a width of 300, x is 624 -
        // 150 = 474 and the text spans 324 to 624.
        _headerText->setPosition(right - (1 - _headerText->getAnchorPoint().x) * area.width, _headerPosition.y);
        return;
    }
    _headerText->setFontSize(_headerFontSize);
    _headerText->setTextAreaSize(_headerArea);
    _headerText->setContentSize(_headerArea);
    _headerText->setPosition(_headerPosition);
}

void InviteScene::__showOnlineTab() {
    if (_onlineTab)
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    _onlineTab = true;
    // The friends' rows go; nothing may point at them any more.
    for (FacebookUserData* f : FacebookHelper::shared()->getInvitableList())
        f->row = nullptr;
    // The entries stay with a null row instead of being erased: a late download then finds nothing
    // to update, and the destructor still has the paths to unload.
    for (auto& [path, row] : avatarRows)
        row = nullptr;
    if (_listView) {
        _listView->removeAllItems();
        _listView->setVisible(false);
    }
    for (Node* node : std::initializer_list<Node*>{_selectAllButton, _counterText, _inviteButton})
        if (node)
            node->setVisible(false);
    if (_loadingIcon)
        _loadingIcon->setVisible(true);
    __setHeader(LocalizedString("INVITE_LABEL_CHALLENGE_HINT"), true);
    __showTabs();
    // The loading icon stays until the reply reaches _receiveMsgResponse, which calls
    // __showChallengePlayers even for a failed or empty list.
    msocket::SocketController::shared()->send(msocket::OnlineListRequest::create());
}

void InviteScene::__showInviteTab() {
    if (!_onlineTab)
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    _onlineTab = false;
    for (msocket::OnlinePlayerData* player : challengePlayers)
        player->release();
    challengePlayers.clear();
    if (_listView) {
        _listView->removeAllItems();
        _listView->setVisible(false);
    }
    _nextRowNumber = 0;
    // The counter is left out on purpose: __updateCounter, called from __fillList, shows it again
    // if there are friends.
    for (Node* node : std::initializer_list<Node*>{_selectAllButton, _inviteButton})
        if (node)
            node->setVisible(true);
    __setHeader(LocalizedString("INVITE_LABEL_SELECT_ALL"), false);
    __showTabs();
    if (FacebookHelper::shared()->isInvitableLoaded()) {
        __fillList();
    } else if (_loadingIcon) {
        _loadingIcon->setVisible(true);  // the list's own listener fills it
    }
}

// Rebuilds the online tab from challengePlayers, one row per player with no paging. The loading
// icon is hidden before the checks, so it goes away even if no row can be made.
void InviteScene::__showChallengePlayers() {
    if (_loadingIcon)
        _loadingIcon->setVisible(false);
    if (_listView == nullptr || _rowModel == nullptr)
        return;
    _listView->removeAllItems();
    _listView->setVisible(!challengePlayers.empty());
    __setHeader(LocalizedString(challengePlayers.empty() ? "INVITE_LABEL_NO_PLAYERS" : "INVITE_LABEL_CHALLENGE_HINT"),
                true);
    AvatarFBLoader* loader = AvatarFBLoader::getInstance();
    int number = 0;
    for (msocket::OnlinePlayerData* player : challengePlayers) {
        ui::Widget* row = _rowModel->clone();
        row->setName("player_" + std::to_string(number++));
        row->setUserObject(player);
        if (auto* name = dynamic_cast<ui::Text*>(row->getChildByTag(NAME_TAG)))
            name->setString(shortName(player->name, NAME_CHARACTERS));
        showMark(row, challengeMark(player));
        // An avatar of at most two characters is read as the number of a built-in picture, a
        // longer one as a social id with a photo. __receivePlayerPhoto uses the same limit, so the
        // two must change together.
        if (player->avatar.size() <= 2) {
            Node* holder = ui::Helper::find<Node>(row, AVATAR);
            int n = std::atoi(player->avatar.c_str());
            // Numbers outside 1 to 12 fall back to the first picture: "7" gives avt7.png, while
            // "0" and "13" give avt1.png. Text that is not a number reads as 0 and ends there too.
            Sprite* avatar = Sprite::createWithSpriteFrameName("avt" + std::to_string(n < 1 || n > 12 ? 1 : n) + ".png");
            // The width is tested because the next step divides by it.
            if (holder && avatar && avatar->getContentSize().width > 0) {
                // As big as a friend's photo on the other tab.
                avatar->setScale(AVATAR_SIZE / avatar->getContentSize().width);
                avatar->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
                holder->addChild(avatar);
            }
        } else {
            // A social player: the photo when it is here, the stand-in until it is downloaded.
            showAvatar(row, loader->loadTexture(player->avatar));
            if (!loader->isPhotoExist(player->avatar))
                loader->download(player->avatar, 0);
        }
        _listView->pushBackCustomItem(row);
    }
}

void InviteScene::__receivePlayerPhoto(Ref* notificationObject) {
    auto* event = dynamic_cast<AvatarFBLoaderEvent*>(notificationObject);
    if (!_onlineTab || event == nullptr || _listView == nullptr)
        return;
    // The loop does not stop at the first match, so rows that share an avatar id all get the
    // photo. On the friends' tab the notification is ignored, as pictures there arrive through
    // __receiveDownloaded.
    for (ui::Widget* row : _listView->getItems()) {
        msocket::OnlinePlayerData* player = playerOf(row);
        if (player && player->avatar.size() > 2 && player->avatar == event->userId)
            showAvatar(row, AvatarFBLoader::getInstance()->loadTexture(player->avatar));
    }
}

void InviteScene::__challenge(ui::Widget* row) {
    msocket::OnlinePlayerData* player = playerOf(row);
    // A player already challenged is ignored, so repeated taps send one request. The mark is set
    // before the request goes out, not when an answer comes.
    if (player == nullptr || player->invited)
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    player->invited = true;
    showMark(row, challengeMark(player));
    __setHeader(LocalizedString("INVITE_LABEL_CHALLENGE_SENT"), true);
    msocket::SocketController::shared()->send(msocket::InviteRequest::create(player->userId));
}

// Clears the mark of every player, not just one, so after a refusal anyone in the list can be
// challenged again. If the player has gone back to the friends' tab, the refusal passes without a
// message.
void InviteScene::__challengeDeclined() {
    if (!_onlineTab)
        return;
    for (msocket::OnlinePlayerData* player : challengePlayers)
        player->invited = false;
    if (_listView)
        for (ui::Widget* row : _listView->getItems())
            if (msocket::OnlinePlayerData* player = playerOf(row))
                showMark(row, challengeMark(player));
    __setHeader(LocalizedString(challengePlayers.empty() ? "INVITE_LABEL_NO_PLAYERS" : "INVITE_LABEL_CHALLENGE_HINT"),
                true);
    if (InfoDialog* dialog = InfoDialog::create(false)) {
        dialog->setContent(LocalizedString("INVITE_DIALOG_CHALLENGE_DECLINED"));
        dialog->show(getDialogLayer());
    }
}
