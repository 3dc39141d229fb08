/*
 * Asks the server for one leaderboard at a time and turns the reply into list rows. A request
 * starts in onEnterTransitionDidFinish or in a tab tap; both call __showLoading and then __send,
 * which also starts a reply timer. The reply is copied on the receiving thread, and a task on the
 * main thread stores it, stops the timer and fills the list and the player's own row. If the timer
 * runs out first, __replyOverdue shows a notice instead. The spinner's visibility is the only
 * loading flag, so whatever ends a wait has to hide it.
 */
#include "scenes/RankingScene.h"

#include "base/widget/TextFormat.h"
#include "base/widget/LoadingDialog.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "msocket/SocketController.h"
#include "msocket/requests/RankingRequest.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

namespace {

// One name for the timer in __send and in the reply task; unscheduling finds the timer only by
// this same name.
constexpr char REPLY_TIMER[] = "RankingScene::replyOverdue";

void setText(Node* parent, const char* name, const std::string& text) {
    if (auto* label = ui::Helper::find<ui::Text>(parent, name))
        label->setString(text);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

Scene* RankingScene::createScene() {
    // Until autorelease the new layer has no other owner, so a failed init has to delete it here.
    auto* layer = new RankingScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return wrapInScene(layer, screens::RANKING);
}

// Balances the retain made for each tab in init.
RankingScene::~RankingScene() {
    for (ui::Button* tab : _tabButtons)
        tab->release();
}

// Fails only when the base class does. With a missing layout or panel it still returns true and
// leaves the widget pointers null, which is why the other methods test each pointer before use.
bool RankingScene::init() {
    if (!BaseUIScene::init())
        return false;
    const Size visible = Director::shared().getVisibleSize();
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    if (root == nullptr) {
        log("RankingScene: layout %s missing; the screen stays empty", LAYOUT);
        return true;
    }
    root->setContentSize(visible);
    ui::Helper::doLayout(root);
    addChild(root);
    auto* panel = ui::Helper::child<ui::Widget>(root, "Panel_1");
    if (panel == nullptr)
        return true;
    // The panel takes the full visible width but a fixed height, and it needs its own layout pass
    // because its size changes after the root was laid out.
    panel->setContentSize(Size(visible.width, PANEL_HEIGHT));
    ui::Helper::doLayout(panel);

    _loadingSprite = ui::Helper::find<Node>(panel, "Sprite_1");
    if (_loadingSprite != nullptr) {
        // Hidden but already turning: the endless rotation starts once here, and later code only
        // switches the visibility.
        _loadingSprite->setVisible(false);
        _loadingSprite->runAction(RepeatForever::create(RotateBy::create(SPINNER_TURN_SECONDS, 360.f)));
    }
    _backButton = ui::Helper::find<ui::Button>(panel, "Button_5");
    if (_backButton != nullptr) {
        TintButton::initExtra(_backButton);
        _backButton->setTitleText(LocalizedString("COMMON_BUTTON_BACK_UPPER"));
        _backButton->addClickEventListener(
            [](Ref*) { ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, BACK_SECONDS); });
        backKeyPresses(_backButton);
    }
    const char* tabTitles[] = {"RANKING_BUTTON_TAB_TODAY", "RANKING_BUTTON_TAB_WEEK"};
    const char* tabNames[] = {"Button_1", "Button_2"};
    for (int i = 0; i < 2; ++i) {
        auto* tab = ui::Helper::find<ui::Button>(panel, tabNames[i]);
        // A tab absent from the layout is skipped. The click handler goes by the button's name and
        // not by its index, so the other tab keeps working.
        if (tab == nullptr)
            continue;
        TintButton::initExtra(tab);
        // The first tab found sets the size for both: half the visible width at that tab's own
        // height. On a view 640 wide each tab is 320 wide.
        if (_tabButtons.empty())
            _tabSize = Size(visible.width * 0.5f, tab->getContentSize().height);
        tab->setContentSize(_tabSize);
        tab->setTitleText(LocalizedString(tabTitles[i]));
        tab->addClickEventListener([this](Ref* sender) { __clickedTabButton(sender); });
        tab->retain();
        _tabButtons.push_back(tab);
    }
    _userRow = ui::Helper::find<ui::Layout>(panel, "Panel_4");
    _listFrame = ui::Helper::find<Node>(panel, "Panel_3");
    if (_listFrame != nullptr)
        _listFrame->setVisible(false);
    _rankList = ui::Helper::find<ui::ListView>(panel, "ListView_2");
    if (_rankList != nullptr)
        _rankList->setBounceEnabled(true);
    _emptyText = ui::Helper::find<ui::Text>(panel, "Text_3");
    // The empty board's words in the player's language (the layout's own text is the fallback).
    if (_emptyText != nullptr) {
        // Getting the key itself back means there is no translation, and then the layout's text
        // stays.
        const std::string empty = LocalizedString("RANKING_LABEL_EMPTY");
        if (empty != "RANKING_LABEL_EMPTY")
            _emptyText->setString(empty);
        // Kept because __replyOverdue writes its own notice into this same label; the next good
        // reply puts these words back.
        _emptyWords = _emptyText->getString();
        _emptyText->setVisible(false);
    }
    setText(panel, "Text_1", LocalizedString("RANKING_LABEL_ORDER"));
    setText(panel, "Text_2", LocalizedString("RANKING_LABEL_NAME"));
    setText(panel, "Text_4", LocalizedString("RANKING_LABEL_LEVEL"));
    setText(panel, "Text_5", LocalizedString("RANKING_LABEL_PLAY"));
    _scoreTitle = ui::Helper::find<ui::Text>(panel, "Text_6");
    if (_scoreTitle != nullptr)
        _scoreTitle->setString(LocalizedString("RANKING_LABEL_CASH"));
    return true;
}

// ---- on display -------------------------------------------------------------------------------

void RankingScene::onEnterTransitionDidFinish() {
    // The first request waits for the end of the screen's transition, so no rows are built while
    // the screen is still moving. It asks for the same kind as the first tab.
    BaseUIScene::onEnterTransitionDidFinish();
    __showLoading();
    __send(KIND_TODAY);
}

// Without a spinner in the layout this is always false, and then the tabs accept taps even while a
// request is out.
bool RankingScene::isLoading() const {
    return _loadingSprite != nullptr && _loadingSprite->isVisible();
}

// ---- handlers ---------------------------------------------------------------------------------

void RankingScene::_receiveMsgResponse(Ref* response) {
    BaseUIScene::_receiveMsgResponse(response);
    // Other kinds of response arrive here too, and the cast drops them. A leaderboard reply
    // without success is also dropped and its timer keeps running, so the player sees the no-reply
    // notice once the time is up.
    auto* ranking = dynamic_cast<msocket::RankingResponse*>(response);
    if (ranking == nullptr || !ranking->success)
        return;
    // Copied here, on the receiving thread, for the main thread's task.
    postToMainThread([this, ranks = ranking->ranks, myRank = ranking->myRank, myName = ranking->myName,
                      myLevel = ranking->myLevel, myPlayCount = ranking->myPlayCount, myScore = ranking->myScore] {
        _ranks = ranks;
        _myRank = myRank;
        _myName = myName;
        _myLevel = myLevel;
        _myPlayCount = myPlayCount;
        _myScore = myScore;
        // Stopped before anything is shown; otherwise the timer would later hide this list and put
        // the no-reply notice in its place.
        unschedule(REPLY_TIMER);
        if (_emptyText != nullptr)
            _emptyText->setString(_emptyWords);
        if (_loadingSprite != nullptr)
            _loadingSprite->setVisible(false);
        // An empty board shows only its words. The list frame stays hidden from __showLoading,
        // since only __updateListView shows it again.
        if (_ranks.empty()) {
            if (_rankList != nullptr)
                _rankList->setVisible(false);
            if (_emptyText != nullptr)
                _emptyText->setVisible(true);
        } else {
            __updateListView();
            if (_rankList != nullptr)
                _rankList->setVisible(true);
            if (_emptyText != nullptr)
                _emptyText->setVisible(false);
        }
        // Done for an empty board as well, because the player's own figures do not depend on the
        // rows.
        __updateUserRowData();
    });
}

// ---- private steps ----------------------------------------------------------------------------

void RankingScene::__send(int kind) {
    msocket::SocketController::shared()->send(msocket::RankingRequest::create(kind));
    // Each request waits its whole time.
    unschedule(REPLY_TIMER);
    scheduleOnce([this](float) { __replyOverdue(); }, LoadingDialog::RESPONSE_TIME_LIMIT, REPLY_TIMER);
}

// Hiding the spinner also makes isLoading false, which lets the tabs ask again. A reply that comes
// after this is still shown, and it restores the label's usual words.
void RankingScene::__replyOverdue() {
    log("RankingScene: no leaderboard reply after %.0f s", LoadingDialog::RESPONSE_TIME_LIMIT);
    if (_loadingSprite != nullptr)
        _loadingSprite->setVisible(false);
    if (_rankList != nullptr)
        _rankList->setVisible(false);
    if (_emptyText != nullptr) {
        _emptyText->setString(LocalizedString("RANKING_LABEL_NO_REPLY"));
        _emptyText->setVisible(true);
    }
}

void RankingScene::__showLoading() {
    if (_emptyText != nullptr)
        _emptyText->setVisible(false);
    if (_loadingSprite != nullptr)
        _loadingSprite->setVisible(true);
    if (_listFrame != nullptr)
        _listFrame->setVisible(false);
}

void RankingScene::__selectTab(ui::Button* chosen) {
    for (ui::Button* tab : _tabButtons) {
        // The size is set again after each texture change, so that a tab keeps the shared size
        // whatever the size of the new picture.
        tab->loadTextureNormal(tab == chosen ? TAB_SELECTED : TAB_NORMAL);
        tab->setContentSize(_tabSize);
    }
}

void RankingScene::__clickedTabButton(Ref* sender) {
    // Only one request is out at a time, so a tap during the wait changes neither the highlight
    // nor the column title.
    if (isLoading())
        return;
    auto* tab = dynamic_cast<ui::Button*>(sender);
    if (tab == nullptr)
        return;
    __selectTab(tab);
    int kind = 0;
    // The button's layout name decides both the ranking kind and the title of the score column, so
    // renaming a button in the layout breaks its tab.
    if (tab->getName() == "Button_1") {
        kind = KIND_TODAY;
        if (_scoreTitle != nullptr)
            _scoreTitle->setString(LocalizedString("RANKING_LABEL_CASH"));
    } else if (tab->getName() == "Button_2") {
        kind = KIND_WEEK;
        if (_scoreTitle != nullptr)
            _scoreTitle->setString(LocalizedString("RANKING_LABEL_COMPLETE"));
    } else {
        return;
    }
    __showLoading();
    __send(kind);
}

// Takes "Panel_1" out of a freshly loaded layout and returns it without a parent, autoreleased,
// for the caller to add to the list. It never returns null.
ui::Layout* RankingScene::__createRow(const char* layout) {
    Node* root = ui::LayoutLoader::createNode(layout);
    auto* row = root != nullptr ? ui::Helper::child<ui::Layout>(root, "Panel_1") : nullptr;
    // A blank row stands in when the layout is missing; the place in the list is kept, and texts
    // that are not found in it are skipped.
    if (row == nullptr) {
        row = ui::Layout::create();
        row->setContentSize(Size(Director::shared().getVisibleSize().width, 68));
        return row;
    }
    // The retain keeps the row alive while its parent lets go of it, and the autorelease hands
    // that reference back once the list has had time to take the row.
    row->retain();
    row->removeFromParentAndCleanup(false);
    row->autorelease();
    const float width =
        _rankList != nullptr ? _rankList->getContentSize().width : Director::shared().getVisibleSize().width;
    row->setContentSize(Size(width, row->getContentSize().height));
    ui::Helper::doLayout(row);
    return row;
}

ui::Layout* RankingScene::__createTopRow() {
    return __createRow(TOP_ROW_LAYOUT);
}

ui::Layout* RankingScene::__createNormalRow() {
    return __createRow(NORMAL_ROW_LAYOUT);
}

void RankingScene::__updateListView() {
    if (_loadingSprite != nullptr)
        _loadingSprite->setVisible(false);
    if (_listFrame != nullptr)
        _listFrame->setVisible(true);
    if (_rankList == nullptr)
        return;
    // The old rows go first, as each reply replaces the whole board. The place is counted from the
    // order of the reply and is not read from the entry.
    _rankList->removeAllItems();
    int position = 0;
    for (const msocket::RankingResponse::Rank& rank : _ranks) {
        ++position;
        ui::Layout* row = position <= 3 ? __createTopRow() : __createNormalRow();
        row->setName("rank_" + std::to_string(position));
        _rankList->pushBackCustomItem(row);
        __updateRowData(position, rank, row);
    }
    // Back to the first place, since the list may have been scrolled down on the previous board.
    _rankList->jumpToTop();
}

void RankingScene::__updateRowData(int position, const msocket::RankingResponse::Rank& rank, ui::Layout* row) {
    const std::string place = std::to_string(position);
    // This limit must match the one in __updateListView, which picks the layout. Place 2 uses
    // "bg_top2.png" and "top2.png", while place 4 has the number "4" written in its text.
    if (position <= 3) {
        row->setBackGroundImage("bg_top" + place + ".png", ui::TextureResType::PLIST);
        if (auto* mark = dynamic_cast<Sprite*>(ui::Helper::seekNodeByName(row, "Sprite_1")))
            mark->setSpriteFrame("top" + place + ".png");
    } else {
        setText(row, "Text_9", place);
    }
    setText(row, "Text_1", textformat::shortName(rank.name, NAME_CHARACTERS));
    setText(row, "Text_2", std::to_string(rank.level));
    setText(row, "Text_3", std::to_string(rank.playCount));
    setText(row, "Text_4", textformat::coins(rank.score));
}

// This row has its own widget names: "Text_9" holds the level here but the place in a normal list
// row.
void RankingScene::__updateUserRowData() {
    if (_userRow == nullptr)
        return;
    // Rank 0 is the server's "not ranked yet".
    setText(_userRow, "Text_7", _myRank > 0 ? std::to_string(_myRank) : "-");
    setText(_userRow, "Text_8", textformat::shortName(_myName, NAME_CHARACTERS));
    setText(_userRow, "Text_9", std::to_string(_myLevel));
    setText(_userRow, "Text_10", std::to_string(_myPlayCount));
    setText(_userRow, "Text_11", textformat::coins(_myScore));
}
