/*
 * Shows the local player's profile card: name, level, coins, avatar, cover picture and a list of
 * game statistics, with buttons to change the avatar and log out. _initElement() finds the widgets
 * and fills the texts that are already known. onEnter() draws the pictures that exist on disk and
 * registers observers for those that don't, and the statistics are requested after a short delay
 * once the transition ends. Replies and notifications can arrive on any thread, so their handlers
 * pass the drawing on to the main thread. onExit() undoes the registrations made in onEnter().
 */
#include "scenes/ProfileDialog.h"

#include "GlobalNames.h"
#include "base/widget/TextFormat.h"
#include "base/widget/TintButton.h"
#include "data/AssetHelper.h"
#include "data/LocalizedString.h"
#include "data/PlayerData.h"
#include "data/UserData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/SocketController.h"
#include "msocket/requests/StatisticRequest.h"
#include "scenes/AvatarDialog.h"
#include "scenes/ScreenRouter.h"

using namespace engine;
using qozuser::PlayerData;
using qozuser::UserData;

namespace {

// Texts and bitmap-font labels take a string the same way.
void setLabel(Node* parent, const char* name, const std::string& text) {
    // A missing node fails both casts as well, so it is logged like a node of the wrong type and
    // the rest of the card is still filled.
    Node* node = ui::Helper::seekNodeByName(parent, name);
    if (auto* label = dynamic_cast<ui::Text*>(node)) {
        label->setString(text);
    } else if (auto* bitmap = dynamic_cast<ui::TextBMFont*>(node)) {
        bitmap->setString(text);
    } else {
        log("ProfileDialog: no text \"%s\"", name);
    }
}

bool isSocialAccount() {
    return UserData::shared()->me->loginType == PlayerData::LOGIN_SOCIAL;
}

bool writableFileExists(const std::string& name) {
    FileUtils& files = FileUtils::shared();
    // An empty name would leave just the writable directory's own path to test, so it counts as no
    // file.
    return !name.empty() && files.isFileExist(files.getWritablePath() + name);
}

}  // namespace

ProfileDialog* ProfileDialog::create() {
    auto* dialog = new ProfileDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

ProfileDialog::~ProfileDialog() {
    if (responseListener != nullptr)
        responseListener->release();
}

// The fraction is cut off, not rounded: 2 wins and 1 loss give 66.67 and show as "66%". With no
// games the early return avoids a division by zero.
std::string ProfileDialog::winRate(int wins, int losses) {
    const int games = wins + losses;
    if (games <= 0)
        return "0%";
    const float rate = static_cast<float>(wins) / static_cast<float>(games) * 100.f;
    return std::to_string(static_cast<int>(rate)) + "%";
}

// ---- creation ---------------------------------------------------------------------------------

void ProfileDialog::_initElement() {
    // Created before the layout is loaded, because onEnter() and onExit() use the listener without
    // a null check. The dialog's own reference lets it be removed on exit and registered again on
    // a later enter; the destructor gives that reference up.
    responseListener = EventListenerCustom::create(global::EVENT_RESPONSE, [this](EventCustom* event) {
        __receiveMsgResponse(static_cast<Ref*>(event->getUserData()));
    });
    responseListener->retain();

    Node* background = takeFromLayout(LAYOUT, "toplo");
    // From here on the widget pointers may stay null, which is why the later drawing steps test
    // them before use.
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::child<Node>(background, "Panel_1");
    statisticList = ui::Helper::find<ui::ListView>(background, "listview");
    _statusText = ui::Helper::seekNodeByName(background, "statustxt");

    _card = ui::Helper::find<Node>(background, "infolo");
    _avatarHolder = _card != nullptr ? ui::Helper::find<Node>(_card, "avatarsp") : nullptr;
    _changeAvatar = _avatarHolder != nullptr ? ui::Helper::find<ui::Button>(_avatarHolder, "changeavatar") : nullptr;
    _coverHolder = _card != nullptr ? ui::Helper::find<Node>(_card, "Panel_2") : nullptr;
    if (auto* change = dynamic_cast<ui::Button*>(_changeAvatar)) {
        TintButton::initExtra(change);
        change->addClickEventListener([this](Ref*) {
            if (AvatarDialog* dialog = AvatarDialog::create())
                dialog->show(getParent());
        });
        if (isSocialAccount())
            change->setVisible(false);
    }
    if (auto* logout = ui::Helper::find<ui::Button>(background, "loginbtn")) {
        // The layout names this node "loginbtn", but here it serves as the logout button, so its
        // picture and title are replaced.
        logout->loadTextureNormal("btn_logout.png", ui::TextureResType::PLIST);
        logout->setTitleText(LocalizedString("PROFILE_BUTTON_LOGOUT"));
        TintButton::initExtra(logout);
        logout->addClickEventListener([this](Ref*) { __logout(); });
    }

    const PlayerData* me = UserData::shared()->me;
    setLabel(background, "titletxt", LocalizedString("PROFILE_LABEL_TITLE_DIALOG"));
    setLabel(background, "playtxt", LocalizedString("PROFILE_LABEL_PLAY"));
    setLabel(background, "bettxt", LocalizedString("PROFILE_LABEL_BET"));
    setLabel(background, "wintxt", LocalizedString("PROFILE_LABEL_WIN"));
    setLabel(background, "losetxt", LocalizedString("PROFILE_LABEL_LOSE"));
    setLabel(background, "ratetxt", LocalizedString("PROFILE_LABEL_RATE"));
    setLabel(background, "nametxt", textformat::shortName(me->name, NAME_CHARACTERS));
    setLabel(background, "leveltxtbmf", textformat::level(me->level));
    setLabel(background, "cointxtbmf", textformat::coins(me->coin));
}

// ---- on display -------------------------------------------------------------------------------

void ProfileDialog::onEnter() {
    BaseDialog::onEnter();
    NotificationCenter& centre = NotificationCenter::shared();
    // Only a social account whose photo is not on disk yet has to wait, and FB_PROFILE then
    // triggers the drawing. All other cases can draw at once.
    if (!isSocialAccount() || writableFileExists(UserData::shared()->me->profilePhotoFile)) {
        __showProfile();
    } else {
        centre.addObserver(
            this, [this](Ref* sender) { __receiveProfile(sender); }, global::FB_PROFILE);
    }
    // The cover's file name comes from the stored preferences rather than the player data, and is
    // read again in __showCover(), so a name saved in the meantime is picked up.
    const std::string cover =
        UserDefault::shared().getStringForKey(global::PREF_FB_COVER_FILE.key, global::PREF_FB_COVER_FILE.defaultValue);
    if (writableFileExists(cover)) {
        __showCover();
    } else {
        centre.addObserver(
            this, [this](Ref* sender) { __receiveCover(sender); }, global::FB_COVER);
    }
    centre.addObserver(
        this, [this](Ref* sender) { __receiveAvatarChangeEvent(sender); }, global::CHANGE_AVATAR_EVENT);
    // This registration is tied to a priority, not to a node, so onExit() has to remove it by
    // hand.
    Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(responseListener, RESPONSE_PRIORITY);
}

void ProfileDialog::onEnterTransitionDidFinish() {
    BaseDialog::onEnterTransitionDidFinish();
    // The listener has been registered since onEnter(), so the reply cannot come before anyone
    // listens. The player's id is read when the request is sent, not when the delay starts.
    runAction(Sequence::create(DelayTime::create(STATISTIC_DELAY), CallFunc::create([] {
                                   msocket::SocketController::shared()->send(
                                       msocket::StatisticRequest::create(UserData::shared()->me->id));
                               })));
}

void ProfileDialog::onExit() {
    // The listener and the observers call back through a raw this pointer, so none of them may
    // outlast the dialog's time on screen.
    Director::shared().getEventDispatcher()->removeEventListener(responseListener);
    NotificationCenter::shared().removeAllObservers(this);
    BaseDialog::onExit();
}

// ---- handlers (any thread) --------------------------------------------------------------------

void ProfileDialog::__receiveProfile(Ref*) {
    postToMainThread([this] { __showProfile(); });
}

void ProfileDialog::__receiveCover(Ref*) {
    postToMainThread([this] { __showCover(); });
}

void ProfileDialog::__receiveAvatarChangeEvent(Ref*) {
    // The sender is not needed: __showProfile() reads the current player from UserData when it
    // runs.
    postToMainThread([this] { __showProfile(); });
}

void ProfileDialog::__receiveMsgResponse(Ref* response) {
    // Every response reaches this listener, so other types, and a null one, are dropped here.
    auto* statistics = dynamic_cast<msocket::StatisticResponse*>(response);
    if (statistics == nullptr || statistics->msgId != msocket::StatisticResponse::CODE)
        return;
    if (!statistics->success) {
        // The table stays empty; say why instead of showing a blank card.
        postToMainThread([this] {
            if (auto* status = dynamic_cast<ui::Text*>(_statusText)) {
                status->setString(LocalizedString("PROFILE_LABEL_NO_STATISTICS"));
                // Rows from an earlier reply stay valid, so the message appears only while the
                // list is empty.
                status->setVisible(statisticList == nullptr || statisticList->getItems().empty());
            }
        });
        return;
    }
    // The captured pointer holds no reference of its own, so the response is also handed over as
    // the second argument for the time until the work runs.
    postToMainThread(
        [this, statistics] {
            if (statisticList == nullptr)
                return;
            if (_statusText != nullptr)
                _statusText->setVisible(false);
            for (const msocket::StatisticResponse::Statistic& statistic : statistics->stats) {
                ui::Layout* row = __createStatisRow();
                row->setName("stat_" + std::to_string(statistic.statKind));
                statisticList->pushBackCustomItem(row);
                __updateStatisRow(row, statistic);
            }
        },
        statistics);
}

// ---- private steps ----------------------------------------------------------------------------

void ProfileDialog::__showProfile() {
    if (_avatarHolder == nullptr)
        return;
    // The old picture goes first; otherwise each avatar change would stack another one in the
    // holder.
    if (_avatar != nullptr)
        _avatar->removeFromParent();
    _avatar = AssetHelper::shared()->showAvatar(UserData::shared()->me, _avatarHolder);
    // The button sits in the same holder as the new avatar, so its order is set again to keep it
    // on top.
    if (_changeAvatar != nullptr)
        _changeAvatar->setLocalZOrder(CHANGE_AVATAR_Z_ORDER);
}

void ProfileDialog::__showCover() {
    if (_coverHolder == nullptr || _card == nullptr)
        return;
    const std::string name =
        UserDefault::shared().getStringForKey(global::PREF_FB_COVER_FILE.key, global::PREF_FB_COVER_FILE.defaultValue);
    Image image;
    if (name.empty() || !image.initWithImageFile(FileUtils::shared().getWritablePath() + name))
        return;
    auto* texture = new Texture2D();
    texture->initWithImage(std::move(image));
    texture->autorelease();
    Sprite* cover = Sprite::createWithTexture(texture);
    if (cover == nullptr)
        return;
    cover->setAnchorPoint(Vec2(0, 0));
    cover->setPosition(Vec2(0, 0));
    _coverHolder->addChild(cover, 0);
    const Size picture = cover->getContentSize();
    const Size card = _card->getContentSize();
    // The sizes are divisors below, so an empty picture or card must not get that far.
    if (picture.width <= 0 || picture.height <= 0 || card.width <= 0 || card.height <= 0)
        return;
    // The smaller ratio decides, so the scaled picture is at least as large as the card both ways.
    // A 600x600 picture on a 400x200 card has ratios 1.5 and 3; the scale is 1/1.5, giving
    // 400x400, and the next step moves it down by a third of that height, about 133.
    const float scale = 1.f / std::min(picture.width / card.width, picture.height / card.height);
    cover->setScale(scale);
    cover->setPositionY(-(scale * picture.height) / 3);
}

ui::Layout* ProfileDialog::__createStatisRow() {
    Node* root = ui::LayoutLoader::createNode(ROW_LAYOUT);
    auto* row = root != nullptr ? ui::Helper::child<ui::Layout>(root, "Panel_1") : nullptr;
    // An empty layout stands in for a missing row, so the caller can add and fill the result
    // without a null check.
    if (row == nullptr)
        return ui::Layout::create();
    // Held while it leaves the layout root, then autoreleased, so the row lives until the list
    // takes it.
    row->retain();
    row->removeFromParentAndCleanup(false);
    row->autorelease();
    // The row takes the list's width and keeps its own height. The layout pass has to follow, so
    // that the columns spread over the new width. The caller has already checked statisticList.
    row->setContentSize(Size(statisticList->getContentSize().width, row->getContentSize().height));
    ui::Helper::doLayout(row);
    return row;
}

void ProfileDialog::__updateStatisRow(ui::Layout* row, const msocket::StatisticResponse::Statistic& statistic) {
    static const char* const kinds[] = {"PROFILE_LABEL_TYPE_PRACTICE", "PROFILE_LABEL_TYPE_MISSION",
                                        "PROFILE_LABEL_TYPE_CHALLENGE"};
    // Kinds count from 1 and the table from 0: kind 2 reads kinds[1], the mission label. An
    // unknown kind keeps the layout's own text, and its numbers are still written.
    if (statistic.statKind >= 1 && statistic.statKind <= 3)
        setLabel(row, "bettxt", LocalizedString(kinds[statistic.statKind - 1]));
    setLabel(row, "wintxt", std::to_string(statistic.wins));
    setLabel(row, "losetxt", std::to_string(statistic.losses));
    setLabel(row, "ratetxt", winRate(statistic.wins, statistic.losses));
}

void ProfileDialog::__logout() {
    // The connection is closed and the login reset before the router leaves, so the login screen
    // opens with the old session already ended.
    msocket::SocketController::shared()->close();
    UserData::shared()->resetLogin();
    ScreenRouter::shared().go(screens::SPLASH_LOGIN, ScreenTransition::SLIDE_FROM_LEFT, LOGOUT_SECONDS);
}
