#include "scenes/HomeScene.h"

#include "plugins/GAHelper.h"
#include "plugins/SocialPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "GlobalNames.h"
#include "base/widget/BusyDialog.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/TextFormat.h"
#include "base/widget/TintButton.h"
#include "data/AssetHelper.h"
#include "data/ContentConfig.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "msocket/SocketController.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/requests/NewMissionRequest.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/NewMissionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/UserInfoResponse.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"

using namespace engine;
using qozuser::PlayerData;
using qozuser::UserData;

// Shared by all instances; init() assigns both from the configured base URL, and the mail and
// share buttons open them.
std::string HomeScene::news_link;
std::string HomeScene::ads_link;

namespace {

// The names do double duty: they find the nodes in the layout and they are the keys that
// __onButton() compares with. Renaming a node means changing it here, in __onButton() and in
// __findNodes().
const char* const MENU_BUTTONS[] = {"challenge", "practice", "account", "ranking", "invite", "share", "video"};
const char* const TOP_BAR_BUTTONS[] = {"btn_setting", "btn_help", "btn_info", "btn_mail", "Button_1", "Button_2"};

// Uniform from 0 up to, but not including, 1. The generator is seeded on the first call and kept,
// so both icons draw their pauses from one running sequence.
float randomUnit() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<float>(0.f, 1.f)(generator);
}

bool isSocialAccount() {
    return UserData::shared()->me->loginType == PlayerData::LOGIN_SOCIAL;
}

std::string plus(long coins) {
    return "+" + textformat::coins(coins);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

namespace {
std::string& fanPageSetting() {
    static std::string link;
    return link;
}
}  // namespace

void HomeScene::setFanPageLink(const std::string& link) {
    fanPageSetting() = link;
}

std::string HomeScene::fanPageLink() {
    if (!fanPageSetting().empty())
        return fanPageSetting();
    const char* link = std::getenv("QUORVANTA_FAN_PAGE");
    if (link != nullptr && *link != '\0')
        return link;
    // The game's page on the social network in use (the sandbox's when it is the one configured).
    return plugin::SocialPlugin::shared()->getGraphUrl() + FAN_PAGE_PATH;
}

Scene* HomeScene::createScene() {
    auto* layer = new HomeScene();
    // init() also succeeds without a layout, so null comes back only when the base class fails. No
    // pool owns the layer at that point, hence the plain delete.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return wrapInScene(layer, screens::HOME);
}

// Balances the retain() calls of __findNodes(), __showVideoLoading() and __showInfoDialog(). Other
// nodes, such as _coins or _avatar, are plain pointers into the node tree and must not be released
// here.
HomeScene::~HomeScene() {
    for (ui::Button* button : _menuButtons)
        button->release();
    if (_videoOverlay != nullptr)
        _videoOverlay->release();
    if (_infoDialog != nullptr)
        _infoDialog->release();
}

// Without the layout or its "Panel_1" this still returns true, but early: no key listener,
// captions or click handlers are installed, and the node lookups do not run.
bool HomeScene::init() {
    if (!BaseUIScene::init())
        return false;
    const std::string base = ContentConfig::shared().getBaseUrl();
    news_link = base + "/tesvo/html/news.php";
    ads_link = base + "/tesvo/html/ads.php";

    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    if (root == nullptr) {
        log("HomeScene: layout %s missing; the screen stays empty", LAYOUT);
        return true;
    }
    // The size has to be set before doLayout(), which arranges the children by the size of their
    // parent. The panel is taken out of the root only afterwards, already fitted to the visible
    // area.
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    _panel = ui::Helper::child<Node>(root, "Panel_1");
    if (_panel == nullptr)
        return true;
    // Moves the panel from the loaded root to this layer. Removal gives up the parent's reference,
    // so retain() keeps the panel alive until addChild() takes its own; the release() then drops
    // the temporary one. Cleanup is off so that actions and listeners in the panel survive the
    // move.
    _panel->retain();
    _panel->removeFromParentAndCleanup(false);
    addChild(_panel);
    _panel->release();
    __findNodes(_panel);

    _backKeyListener = EventListenerKeyboard::create();
    _backKeyListener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event*) {
        if (code == EventKeyboard::KeyCode::KEY_BACK)
            __onBackKey();
    };
    // Tied to this node by scene graph priority, the listener is dropped together with it. That is
    // why onExit() has no matching removal.
    Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(_backKeyListener, this);

    // __setCaptions() and __wireButtons() search _panel, and __fillMission() uses fields that
    // __findNodes() has set, so these calls have to stay behind both.
    __setCaptions();
    __fillMission();
    __wireButtons();
    return true;
}

void HomeScene::__findNodes(Node* panel) {
    auto button = [panel](const char* name) { return ui::Helper::find<ui::Button>(panel, name); };
    _challenge = button("challenge");
    _practice = button("practice");
    _mission = button("account");
    _ranking = button("ranking");
    _invite = button("invite");
    _share = button("share");
    _video = button("video");
    for (ui::Button* menu : {_challenge, _practice, _mission, _ranking, _invite, _share, _video}) {
        if (menu == nullptr)
            continue;
        TintButton::initExtra(menu);
        menu->retain();
        _menuButtons.push_back(menu);
    }
    _shareCaption = ui::Helper::find<ui::Text>(panel, "Text_7");
    _shareAmount = ui::Helper::find<ui::Text>(panel, "Text_10");
    _shareCoin = ui::Helper::find<Node>(panel, "Sprite_18");
    _videoAmount = ui::Helper::find<ui::Text>(panel, "Text_9");
    _highscore = ui::Helper::find<ui::Text>(panel, "highscoretxt");
    if (_highscore != nullptr)
        _highscore->setVisible(false);
    _missionTarget = ui::Helper::find<ui::Text>(panel, "Text_12");
    _missionTitle = ui::Helper::find<ui::Text>(panel, "coin_txt");
    _missionCoin = ui::Helper::find<Node>(panel, "coinsp");
    _missionTime = ui::Helper::find<ui::Text>(panel, "timer_txt");
    if (auto* label = ui::Helper::find<ui::Text>(panel, "missiontxt"))
        label->setString(LocalizedString("HOME_BUTTON_MISSION_LABEL"));
    _warning = ui::Helper::find<ui::Widget>(panel, "warnlo");
    _warningText = ui::Helper::find<ui::Text>(panel, "warntxt");
    if (_warning != nullptr)
        _warning->setVisible(false);
    _name = ui::Helper::find<ui::Text>(panel, "Text_4");
    _level = ui::Helper::find<ui::Text>(panel, "Text_11");
    _coins = ui::Helper::find<ui::Text>(panel, "Text_3");
    _profile = button("Button_1");
    if (_profile != nullptr)
        TintButton::initExtra(_profile);
    _socialBadge = ui::Helper::find<Node>(panel, "Sprite_16");
    _coinShop = button("Button_2");
    _coinIcon = ui::Helper::find<Node>(panel, "Sprite_1");
    if (_coinIcon != nullptr)
        _coinIcon->setScale(ICON_SCALE);
    _expIcon = ui::Helper::find<Node>(panel, "exp_2");
    if (_expIcon != nullptr)
        _expIcon->setScale(ICON_SCALE);
    _coverFrame = ui::Helper::find<Node>(panel, "Image_5");
}

void HomeScene::__setCaptions() {
    // Pairs of node name and text key. "Text_7" gets its caption only provisionally:
    // __showShareOffer() replaces it on every onEnter() according to the reward on offer.
    struct Caption {
        const char* node;
        const char* key;
    } captions[] = {{"Text_1", "HOME_BUTTON_CHALLENGE"}, {"Text_2", "HOME_BUTTON_PRATICE"},
                    {"Text_5", "HOME_BUTTON_RANKING"},   {"Text_6", "HOME_BUTTON_INVITE"},
                    {"Text_8", "HOME_BUTTON_VIDEO"},     {"Text_7", "HOME_BUTTON_SHARE"}};
    for (const Caption& caption : captions)
        if (auto* text = ui::Helper::find<ui::Text>(_panel, caption.node))
            text->setString(LocalizedString(caption.key));
}

void HomeScene::__fillMission() {
    MissionInfo* mission = UserData::shared()->mission;
    if (_missionTarget != nullptr)
        _missionTarget->setString((mission->target < 10 ? "0" : "") + std::to_string(mission->target));
    if (_missionTitle != nullptr) {
        _missionTitle->setString(LocalizedString("HOME_BUTTON_MISSION_TITLE") + " " +
                                 textformat::coins(mission->rewardCoin));
        // The reward and its coin, side by side, centred together on the card.
        if (_missionCoin != nullptr && _missionTitle->getParent() != nullptr) {
            const float gap = 4.f;
            const float text = _missionTitle->getContentSize().width * _missionTitle->getScaleX();
            const float coin = _missionCoin->getContentSize().width * _missionCoin->getScaleX();
            const float left = (_missionTitle->getParent()->getContentSize().width - text - gap - coin) / 2;
            _missionTitle->setPositionX(left + text / 2);
            _missionCoin->setPositionX(left + text + gap + coin / 2);
        }
    }
    if (_missionTime != nullptr)
        _missionTime->setString(textformat::missionTime(mission->timeLimit));
}

void HomeScene::__wireButtons() {
    // Each handler keeps its own std::string copy of the name, so it does not depend on the loop
    // variable after the loop has ended.
    for (const char* name : MENU_BUTTONS)
        if (auto* button = ui::Helper::find<ui::Button>(_panel, name))
            button->addClickEventListener([this, name = std::string(name)](Ref*) { __onButton(name); });
    for (const char* name : TOP_BAR_BUTTONS)
        if (auto* button = ui::Helper::find<ui::Button>(_panel, name))
            button->addClickEventListener([this, name = std::string(name)](Ref*) { __onButton(name); });
}

// ---- on display -------------------------------------------------------------------------------

void HomeScene::onEnter() {
    BaseUIScene::onEnter();
    UserData* user = UserData::shared();
    screenhooks::current().logScreen(GAHelper::SCREEN_HOME);
    user->gameId = -1;
    if (_level != nullptr)
        _level->setString(textformat::level(user->level));
    if (_coins != nullptr)
        _coins->setString(textformat::coins(user->me->coin));
    __showShareOffer();
    if (_videoAmount != nullptr)
        _videoAmount->setString(plus(user->rewardVideoCoin));
    if (_name != nullptr && !user->me->name.empty())
        _name->setString(user->me->name);
    showProfilePicture();
    if (isSocialAccount()) {
        const std::string cover = UserDefault::shared().getStringForKey(global::PREF_FB_COVER_FILE.key, "");
        if (!cover.empty() && FileUtils::shared().isFileExist(FileUtils::shared().getWritablePath() + cover)) {
            showCoverImageIfNeed();
        } else {
            NotificationCenter::shared().addObserver(
                this, [this](Ref* sender) { receiveCover(sender); }, global::FB_COVER);
        }
    }
    if (UserDefault::shared().getBoolForKey(global::PREF_HELP_USER.key, global::PREF_HELP_USER.defaultValue)) {
        if (Node* tutorial = ScreenRouter::shared().createLayer(layers::HOME_TUTORIAL, this))
            addChild(tutorial, 100);
    }
    const int highscore =
        UserDefault::shared().getIntegerForKey(global::PREF_HIGHSCORE.key, global::PREF_HIGHSCORE.defaultValue);
    if (highscore > 0 && _highscore != nullptr) {
        _highscore->setString(std::to_string(highscore));
        _highscore->setVisible(true);
    }
    NotificationCenter::shared().addObserver(
        this, [this](Ref* sender) { __receiveAvatarChangeEvent(sender); }, global::CHANGE_AVATAR_EVENT);
}

void HomeScene::__showShareOffer() {
    // One button has three roles: a like reward comes first, then a share reward, and otherwise
    // the page with more games. A social account with no likes and 2 shares on offer sees the
    // share caption with its amount. __onButton() decides by the same conditions when "share" is
    // tapped, so the two have to change together.
    UserData* user = UserData::shared();
    auto show = [this](const char* key, const std::string& amount) {
        if (_shareCaption != nullptr)
            _shareCaption->setString(LocalizedString(key));
        // An empty amount means that there is no reward, and it hides the number and the coin.
        // Real offers come from plus(), which yields at least the "+" sign, so they cannot be
        // mistaken for it.
        const bool offered = !amount.empty();
        if (_shareAmount != nullptr) {
            _shareAmount->setVisible(offered);
            if (offered)
                _shareAmount->setString(amount);
        }
        if (_shareCoin != nullptr)
            _shareCoin->setVisible(offered);
    };
    if (isSocialAccount() && user->rewardLikeOffered >= 1) {
        show("HOME_BUTTON_LIKE", plus(user->rewardLikeCoin));
    } else if (isSocialAccount() && user->rewardShareOffered >= 1) {
        show("HOME_BUTTON_SHARE", plus(user->rewardShareCoin));
    } else {
        show("HOME_BUTTON_MOREGAME", "");
    }
}

void HomeScene::onEnterTransitionDidFinish() {
    BaseUIScene::onEnterTransitionDidFinish();
    // Music, icon animations and the banner wait until the transition is over. onExit() removes
    // the banner and the advertisement observers again; the icon loops keep themselves going
    // through callbacks.
    SoundHelper::shared()->playBackgroundMusic(global::MUSIC_HOME);
    __animateCoinIcon();
    __animateExpIcon();
    NotificationCenter& center = NotificationCenter::shared();
    center.addObserver(
        this, [this](Ref* s) { __receiveAdmobInterstitialDidOpen(s); }, global::INTERSTITIAL_OPEN);
    center.addObserver(
        this, [this](Ref* s) { __receiveAdmobInterstitialDidClosed(s); }, global::INTERSTITIAL_CLOSED);
    center.addObserver(
        this, [this](Ref* s) { __receiveAdmobInterstitialDidFailLoad(s); }, global::INTERSTITIAL_FAIL_LOADED);
    center.addObserver(
        this, [this](Ref* s) { __receiveAdmobInterstitialDidLoaded(s); }, global::INTERSTITIAL_LOADED);
    screenhooks::current().showBanner(true);
}

void HomeScene::onExit() {
    NotificationCenter::shared().removeAllObservers(this);
    screenhooks::current().showBanner(false);
    BaseUIScene::onExit();
    // A first press of the back key must not outlast the visit. Flag and timer are cleared
    // together, so after a return to this screen two presses are needed again.
    _exitArmed = false;
    unschedule("exit window");
}

// ---- avatar and cover -------------------------------------------------------------------------

void HomeScene::showProfilePicture() {
    if (_profile == nullptr)
        return;
    PlayerData* me = UserData::shared()->me;
    const bool social = me->loginType == PlayerData::LOGIN_SOCIAL;
    if (_socialBadge != nullptr)
        _socialBadge->setVisible(social);
    // This method runs again for onEnter(), FB_PROFILE and CHANGE_AVATAR_EVENT. Without the
    // removal, each run would stack one more picture on the button.
    if (_avatar != nullptr) {
        _avatar->removeFromParent();
        _avatar = nullptr;
    }
    // For accounts without a social login the factor is multiplied into the scale that
    // showAvatar() has chosen. The social photo further down gets an absolute scale instead, which
    // replaces it.
    if (!social) {
        _avatar = AssetHelper::shared()->showAvatar(me, _profile);
        if (_avatar != nullptr)
            _avatar->setScale(_avatar->getScale() * AVATAR_SCALE_DEVICE);
        return;
    }
    FileUtils& files = FileUtils::shared();
    if (!me->profilePhotoFile.empty() && files.isFileExist(files.getWritablePath() + me->profilePhotoFile)) {
        _avatar = AssetHelper::shared()->showAvatar(me, _profile);
        if (_avatar != nullptr)
            _avatar->setScale(AVATAR_SCALE_SOCIAL);
        if (_socialBadge != nullptr)
            _socialBadge->setLocalZOrder(100);
        return;
    }
    // The photo is not on disk yet, so the method ends here without an avatar and is called again
    // by receiveProfile() when the notification arrives.
    NotificationCenter::shared().addObserver(
        this, [this](Ref* sender) { receiveProfile(sender); }, global::FB_PROFILE);
}

void HomeScene::receiveProfile(Ref*) {
    postToMainThread([this] {
        // The observer has to go before the retry. If the file is still missing,
        // showProfilePicture() registers it anew, and removing it afterwards would delete that
        // fresh registration and end the waiting.
        NotificationCenter::shared().removeObserver(this, global::FB_PROFILE);
        showProfilePicture();
    });
}

void HomeScene::showCoverImageIfNeed() {
    if (_coverFrame == nullptr)
        return;
    const std::string name = UserDefault::shared().getStringForKey(global::PREF_FB_COVER_FILE.key, "");
    if (name.empty())
        return;
    Sprite* cover = Sprite::create(FileUtils::shared().getWritablePath() + name);
    if (cover == nullptr)
        return;
    const Size frame = _coverFrame->getContentSize();
    const Size picture = cover->getContentSize();
    // A side of zero would make its ratio below 0 and the scale infinite.
    if (picture.width <= 0 || picture.height <= 0)
        return;
    cover->setAnchorPoint(Vec2(0.5f, 0));
    cover->setPosition(Vec2(frame.width / 2, 0));
    // The smaller ratio decides, so the picture covers the frame in both directions. For a picture
    // of 800 x 400 and a frame of 400 x 100 the ratios are 2 and 4; the scale becomes 0.5 and the
    // result measures 400 x 200.
    const float scale = 1.f / std::min(picture.width / frame.width, picture.height / frame.height);
    cover->setScale(scale);
    // The anchor at the middle of the lower edge already spreads extra width evenly, but extra
    // height would all stick out at the top. In the example above it is 100, so the picture moves
    // down by 50.
    const float overflow = scale * picture.height - frame.height;
    if (overflow > 0)
        cover->setPositionY(-overflow / 2);
    _coverFrame->addChild(cover);
}

void HomeScene::receiveCover(Ref*) {
    postToMainThread([this] { showCoverImageIfNeed(); });
}

void HomeScene::__receiveAvatarChangeEvent(Ref*) {
    postToMainThread([this] { showProfilePicture(); });
}

void HomeScene::showWebView(const std::string& url, const std::string& title) {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    DialogArguments arguments;
    arguments.owner = this;
    // DialogArguments is the same for all kinds of dialog, so the address travels in its text
    // field.
    arguments.text = url;
    arguments.title = title;
    // On the screen itself, not on the dialog layer.
    if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::WEBVIEW, arguments))
        dialog->show(this);
}

// ---- buttons ----------------------------------------------------------------------------------

void HomeScene::__onButton(const std::string& name) {
    // Serves the menu and the top bar alike; a name that matches nothing has no effect. Refusals
    // end in a warning beside the button, and coin checks use the locally known balance before any
    // request is sent.
    UserData* user = UserData::shared();
    const long coins = user->me->coin;
    MissionInfo* mission = user->mission;
    const std::string noCoins = LocalizedString("HOME_WARNING_NO_ENOUGH_COIN");
    if (name == "challenge") {
        if (coins < CHALLENGE_MIN_COINS)
            return __showWarning(__warningPlace(_challenge, false), WARNING_RISE, noCoins);
        return __openScreen(screens::FINDING);
    }
    if (name == "practice") {
        // More than the fee is required: with a fee of 100, a balance of 100 is refused and 101 is
        // accepted. The challenge and mission checks differ in this and let an equal balance pass.
        if (coins <= user->practiceFee)
            return __showWarning(__warningPlace(_practice, true), WARNING_RISE, noCoins);
        SoundHelper::shared()->play(global::SOUND_CLICK);
        DialogArguments arguments;
        arguments.owner = this;
        arguments.number = user->practiceFee;
        // Runs only after the player confirms. The flag tells __receiveFreeCharge() that a
        // successful answer pays the practice fee and should open the practice screen, not book a
        // reward. It is set before sending so that the answer cannot arrive ahead of it.
        arguments.onConfirm = [this] {
            _practiceFeePending = true;
            msocket::SocketController::shared()->send(msocket::FreeChargeRequest::create(CHARGE_PRACTICE_FEE, 0));
        };
        if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::PRACTICE_FEE, arguments))
            dialog->show(dialogLayer);
        return;
    }
    if (name == "account") {
        if (!mission->available)
            return __showWarning(__warningPlace(_mission, false), WARNING_RISE,
                                 LocalizedString("HOME_WARNING_NEXT_MISSION"));
        if (coins < mission->feeCoin)
            return __showWarning(__warningPlace(_mission, false), WARNING_RISE, noCoins);
        SoundHelper::shared()->play(global::SOUND_CLICK);
        DialogArguments arguments;
        arguments.owner = this;
        // Copied while the dialog is being opened, so confirming asks for the mission that was on
        // offer then, even if the user data changes in the meantime. The screen itself changes
        // only when the NewMissionResponse arrives.
        const int missionId = mission->missionId;
        arguments.onConfirm = [missionId] {
            msocket::SocketController::shared()->send(msocket::NewMissionRequest::create(missionId));
        };
        if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::MISSION, arguments))
            dialog->show(dialogLayer);
        return;
    }
    if (name == "ranking")
        return __openScreen(screens::RANKING);
    if (name == "invite") {
        if (!isSocialAccount()) {
            // This bubble starts from half the button's height instead of the fixed rise, which
            // remains the fallback when the button is missing.
            const float rise = _invite != nullptr ? _invite->getContentSize().height / 2 : WARNING_RISE;
            return __showWarning(__warningPlace(_invite, true), rise,
                                 LocalizedString("HOME_WARNING_LOGIN_FACEBOOK_FIRST"));
        }
        return __openScreen(screens::INVITE);
    }
    if (name == "share") {
        // The order sorts out the cases step by step: a like on offer wins, accounts without a
        // social login get the page, and so do social accounts with no shares left. Only a social
        // account that still has a share on offer reaches __startShareFlow().
        if (isSocialAccount() && user->rewardLikeOffered >= 1)
            return __startLikeFlow();
        if (!isSocialAccount())
            return showWebView(ads_link, LocalizedString("WEBVIEW_TITLE_MOREGAMES"));
        if (user->rewardShareOffered < 1) {
            // The same page, without the click sound.
            DialogArguments arguments;
            arguments.owner = this;
            arguments.text = ads_link;
            arguments.title = LocalizedString("WEBVIEW_TITLE_MOREGAMES");
            if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::WEBVIEW, arguments))
                dialog->show(this);
            return;
        }
        return __startShareFlow();
    }
    if (name == "video") {
        if (user->rewardVideoOffered < 1)
            return __showWarning(__warningPlace(_video, true), WARNING_RISE,
                                 LocalizedString("HOME_WARNING_NO_MORE_ADS"));
        SoundHelper::shared()->play(global::SOUND_CLICK);
        // The overlay goes up before the advertisement is requested, so that a quick "loaded" or
        // "failed" notification finds it and can take it down. No coins are granted here: closing
        // the advertisement sets _videoWatched, and the claim follows at the next reconnection.
        __showVideoLoading(true);
        screenhooks::current().showInterstitial();
        return;
    }
    if (name == "Button_2")
        return __openScreen(screens::CHARGING);
    if (name == "Button_1")
        return __openDialog(dialogs::PROFILE);
    if (name == "btn_setting")
        return __openDialog(dialogs::SETTING);
    if (name == "btn_help")
        return __openDialog(dialogs::GUIDE);
    if (name == "btn_info")
        return __openDialog(dialogs::DEV_INFO);
    if (name == "btn_mail")
        return showWebView(news_link, LocalizedString("WEBVIEW_TITLE_NEWS"));
}

void HomeScene::__openScreen(const char* screen) {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    ScreenRouter::shared().go(screen, ScreenTransition::SLIDE_FROM_RIGHT, FORWARD_SECONDS);
}

void HomeScene::__openDialog(const char* dialog) {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    DialogArguments arguments;
    arguments.owner = this;
    if (BaseDialog* shown = ScreenRouter::shared().createDialog(dialog, arguments))
        shown->show(dialogLayer);
}

void HomeScene::__startLikeFlow() {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    // Without a browser there is nothing to like: said, and no reward waits.
    if (!screenhooks::current().openUrl(fanPageLink())) {
        __showInfoDialog(LocalizedString("DIALOG_CONTENT_NO_BROWSER"));
        return;
    }
    _pendingReward = REWARD_LIKE;
    UserDefault& store = UserDefault::shared();
    store.setIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 1);
    store.flush();
}

void HomeScene::__startShareFlow() {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    BusyDialog::show(LocalizedString("DIALOG_GEAR_PROCCESSING_TITLE"));
    // The share may answer much later, or never (a plug-in shut down first): the hold keeps the
    // screen alive for the answer and lets go either way.
    screenhooks::current().share([this, keep = hold()](bool ok) {
        // After a successful share the busy dialog stays up until __receiveFreeCharge() hides it.
        // A failed share leads to no claim, so there is no answer to wait for and the dialog is
        // closed here.
        if (ok) {
            _pendingReward = REWARD_SHARE;
            UserDefault& store = UserDefault::shared();
            store.setIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 1);
            store.flush();
        } else {
            postToMainThread([] { BusyDialog::hide(); });
        }
    });
}

Vec2 HomeScene::__warningPlace(Node* button, bool toTheLeft) const {
    // Without both nodes and their parents there is nothing to convert between, and the origin is
    // returned; __showWarning() then works from there.
    if (button == nullptr || button->getParent() == nullptr || _warning == nullptr || _warning->getParent() == nullptr)
        return Vec2();
    // Finds the middle of the button's left or right edge, counting from its centre: at x = 300
    // with width 200 and scale 0.5 these are 250 and 350. The way through world coordinates is
    // needed because button and bubble can have different parents.
    const float half = button->getContentSize().width * button->getScaleX() / 2;
    const Vec2 beside = button->getPosition() + Vec2(toTheLeft ? -half : half, 0);
    return _warning->getParent()->convertToNodeSpace(button->getParent()->convertToWorldSpace(beside));
}

void HomeScene::__showWarning(Vec2 position, float rise, std::string text) {
    SoundHelper::shared()->play(global::SOUND_HIT);
    if (_warning == nullptr)
        return;
    // The sparks burst at the button, under the message.
    if (ParticleSystemQuad* sparkle = ParticleSystemQuad::create(WARNING_EFFECT)) {
        sparkle->setAutoRemoveOnFinish(true);
        sparkle->setPosition(position);
        _warning->getParent()->addChild(sparkle, _warning->getLocalZOrder() - 1);
    }
    if (_warningText != nullptr)
        _warningText->setString(text);
    _warning->stopAllActions();
    _warning->setVisible(true);
    _warning->setOpacity(0);
    // Centred across the screen at the button's height, so it never hangs over an edge.
    position.x = _warning->getParent()->getContentSize().width / 2;
    _warning->setPosition(position);
    const float up = rise + _warning->getContentSize().height / 2;
    size_t characters = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    const float read = std::clamp(WARNING_READ_SECONDS_PER_CHARACTER * static_cast<float>(characters),
                                  WARNING_READ_SECONDS_LEAST, WARNING_READ_SECONDS_MOST);
    _warning->runAction(Sequence::create(
        Spawn::create(FadeIn::create(WARNING_FADE_IN), MoveBy::create(WARNING_RISE_SECONDS, Vec2(0, up))),
        DelayTime::create(read), FadeOut::create(WARNING_FADE_OUT), Hide::create()));
}

// ---- the video overlay and the messages -------------------------------------------------------

void HomeScene::__showVideoLoading(bool show) {
    if (show) {
        // Built on first use and then kept for later videos. If the layout or its "toplo" node is
        // missing, nothing is shown and the next call tries again.
        if (_videoOverlay == nullptr) {
            Node* root = ui::LayoutLoader::createNode(VIDEO_LOADING_LAYOUT);
            Node* overlay = root != nullptr ? ui::Helper::child<Node>(root, "toplo") : nullptr;
            if (overlay == nullptr)
                return;
            // This reference belongs to the screen and is given back in the destructor. It carries
            // the overlay through the removal from its root here and through each later hiding,
            // when it has no parent.
            overlay->retain();
            overlay->removeFromParentAndCleanup(false);
            overlay->setContentSize(Director::shared().getVisibleSize());
            ui::Helper::doLayout(overlay);
            overlay->setAnchorPoint(Vec2(0, 0));
            overlay->setPosition(Vec2(0, 0));
            _videoOverlay = overlay;
            if (auto* text = ui::Helper::find<ui::Text>(overlay, "loadingtxt"))
                text->setString(LocalizedString("HOME_VIDEO_LOADING"));
        }
        // The overlay may still be attached from an earlier tap, and a node that has a parent must
        // not be added again. Its place is just below the dialog layer, so dialogs stay in front
        // of it.
        if (_videoOverlay->getParent() == nullptr)
            addChild(_videoOverlay, DIALOG_LAYER_Z_ORDER - 1);
        _videoOverlay->stopAllActions();
        _videoOverlay->setOpacity(0);
        _videoOverlay->runAction(FadeIn::create(VIDEO_OVERLAY_FADE));
        // Icon and text stay hidden while the background fades in and appear when that time is
        // over. Their old actions are stopped first, so a delayed Show from an earlier round
        // cannot reveal them too soon.
        for (const char* name : {"videoiconsp", "loadingtxt"}) {
            Node* child = ui::Helper::seekNodeByName(_videoOverlay, name);
            if (child == nullptr)
                continue;
            child->stopAllActions();
            child->setVisible(false);
            child->runAction(Sequence::create(DelayTime::create(VIDEO_OVERLAY_FADE), Show::create()));
        }
        return;
    }
    // The advertisement notifications can arrive when the overlay has not been built, and there is
    // nothing to hide then.
    if (_videoOverlay == nullptr)
        return;
    _videoOverlay->stopAllActions();
    for (const char* name : {"videoiconsp", "loadingtxt"})
        if (Node* child = ui::Helper::seekNodeByName(_videoOverlay, name))
            child->stopAllActions();
    _videoOverlay->removeFromParent();
}

void HomeScene::__receiveAdmobInterstitialDidLoaded(Ref*) {
    // The overlay covers the loading time only, so success and failure to load both end it.
    postToMainThread([this] { __showVideoLoading(false); });
}

void HomeScene::__receiveAdmobInterstitialDidFailLoad(Ref*) {
    postToMainThread([this] { __showVideoLoading(false); });
}

void HomeScene::__receiveAdmobInterstitialDidOpen(Ref*) {}

void HomeScene::__receiveAdmobInterstitialDidClosed(Ref*) {
    log("Admob Interstitial did CLOSED");
    // Touches no node and therefore needs no post to the main thread. The mark waits for
    // __claimRewardsAfterReconnection(), which clears it as it reads it.
    _videoWatched = true;
}

void HomeScene::__showInfoDialog(const std::string& text) {
    // One dialog is created on demand and reused. The extra reference keeps it when closing takes
    // it off the layer; if it is still on display, only its text changes.
    if (_infoDialog == nullptr) {
        _infoDialog = InfoDialog::create(false);
        if (_infoDialog == nullptr)
            return;
        _infoDialog->retain();
    }
    _infoDialog->setContent(text);
    if (_infoDialog->getParent() == nullptr)
        _infoDialog->show(dialogLayer);
}

// ---- responses --------------------------------------------------------------------------------

void HomeScene::_receiveMsgResponse(Ref* object) {
    BaseUIScene::_receiveMsgResponse(object);
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    if (response == nullptr)
        return;
    switch (response->msgId) {
        case msocket::FreeChargeResponse::CODE:
            postToMainThread([this, response] { __receiveFreeCharge(response); }, response);
            break;
        case msocket::NewMissionResponse::CODE:
            // The id is stored before the screen change is posted, so the mission screen can rely
            // on it. A refused mission changes nothing here and the player stays on the menu.
            if (response->success) {
                UserData::shared()->gameId = int(static_cast<msocket::NewMissionResponse*>(response)->gameId);
                postToMainThread(
                    [] { ScreenRouter::shared().go(screens::MISSION, ScreenTransition::FADE, MISSION_FADE_SECONDS); });
            }
            break;
        case msocket::UserInfoResponse::CODE:
            postToMainThread(
                [this, response] {
                    auto* info = static_cast<msocket::UserInfoResponse*>(response);
                    if (_coins != nullptr)
                        _coins->setString(textformat::coins(info->coin));
                    if (_level != nullptr)
                        _level->setString(textformat::level(info->level));
                },
                response);
            break;
        case msocket::ReconnectionResponse::CODE:
            // Called directly and not posted: it sends requests and reads state, and it posts the
            // busy dialog by itself.
            __claimRewardsAfterReconnection();
            break;
        default:
            break;
    }
}

void HomeScene::__receiveFreeCharge(Ref* object) {
    auto* charge = static_cast<msocket::FreeChargeResponse*>(object);
    BusyDialog::hide();
    if (!charge->success) {
        // A refused fee is over: the next grant is a reward again, not the practice game.
        if (_practiceFeePending.exchange(false)) {
            __showInfoDialog(charge->message);
            return;
        }
        // A refused share claim is over too: the next reconnection does not ask again.
        if (_pendingReward == REWARD_SHARE)
            __shareClaimSettled();
        __showInfoDialog(charge->message);
        return;
    }
    if (_practiceFeePending) {
        _practiceFeePending = false;
        ScreenRouter::shared().go(screens::PRACTICE, ScreenTransition::FADE_WHITE, PRACTICE_FADE_SECONDS);
        return;
    }
    UserData* user = UserData::shared();
    const std::string granted = textformat::coins(charge->grantedCoin);
    auto message = [&granted](const char* key) {
        const std::string format = LocalizedString(key);
        char text[512];
        std::snprintf(text, sizeof text, format.c_str(), granted.c_str());
        return std::string(text);
    };
    switch (_pendingReward) {
        case REWARD_LIKE: {
            UserDefault& store = UserDefault::shared();
            store.setIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 2);
            store.flush();
            user->rewardLikeOffered -= 1;
            if (_shareCaption != nullptr)
                _shareCaption->setString(LocalizedString("HOME_BUTTON_SHARE"));
            if (_shareAmount != nullptr)
                _shareAmount->setString(plus(user->rewardShareCoin));
            __showInfoDialog(message("HOME_DIALOG_INFO_LIKE"));
            break;
        }
        case REWARD_SHARE:
            __shareClaimSettled();
            user->rewardShareOffered -= 1;
            if (user->rewardShareOffered < 1) {
                if (_shareAmount != nullptr)
                    _shareAmount->setVisible(false);
                if (_shareCoin != nullptr)
                    _shareCoin->setVisible(false);
                if (_shareCaption != nullptr)
                    _shareCaption->setString(LocalizedString("HOME_BUTTON_MOREGAME"));
            }
            __showInfoDialog(message("HOME_DIALOG_INFO_SHARE"));
            break;
        case REWARD_VIDEO:
            user->rewardVideoOffered -= 1;
            __showInfoDialog(message("HOME_DIALOG_INFO_VIDEO"));
            break;
        default:
            break;
    }
}

// One share is claimed once: the flag that made the reconnection claim it goes back to "nothing
// waits", so a later reconnection (after an advertisement, say) does not claim it again.
void HomeScene::__shareClaimSettled() {
    _pendingReward = REWARD_NONE;
    UserDefault& store = UserDefault::shared();
    // Only a waiting claim, 1, is reset. The 2 that a granted like leaves behind is kept.
    if (store.getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0) == 1) {
        store.setIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0);
        store.flush();
    }
}

void HomeScene::__claimRewardsAfterReconnection() {
    UserData* user = UserData::shared();
    msocket::SocketController* socket = msocket::SocketController::shared();
    auto busy = [this] {
        postToMainThread([] { BusyDialog::show(LocalizedString("DIALOG_GEAR_PROCCESSING_TITLE")); });
    };
    if (UserDefault::shared().getIntegerForKey(global::PREF_REWARD_LIKE_SENT_FLAG.key, 0) == 1) {
        // The flag outlives the run that set it; without a reward of this screen waiting, nothing
        // is claimed and no busy dialog is wanted.
        if (_pendingReward == REWARD_LIKE) {
            // The amount sent is the one the button advertised. The message shown later uses the
            // amount in the server's answer, which may differ.
            socket->send(msocket::FreeChargeRequest::create(CHARGE_LIKE, user->rewardLikeCoin));
            busy();
        } else if (_pendingReward == REWARD_SHARE) {
            socket->send(msocket::FreeChargeRequest::create(CHARGE_SHARE, user->rewardShareCoin));
            busy();
        }
    }
    // exchange() reads and clears the mark in one step, so a closed advertisement leads to one
    // claim, even if another notification sets the mark at the same moment.
    if (_videoWatched.exchange(false)) {
        socket->send(msocket::FreeChargeRequest::create(CHARGE_VIDEO, user->rewardVideoCoin));
        _pendingReward = REWARD_VIDEO;
        busy();
    }
}

void HomeScene::_receiveSocketDisconnected(Ref* sender) {
    BaseUIScene::_receiveSocketDisconnected(sender);
}

// ---- the back key and the icons ---------------------------------------------------------------

void HomeScene::__onBackKey() {
    // The first press only arms the exit, and a second one within EXIT_WINDOW_SECONDS ends the
    // application. Once the timer has disarmed it, the next press counts as a first one again.
    if (_exitArmed) {
        screenhooks::current().endApplication();
        return;
    }
    _exitArmed = true;
    // onExit() cancels this timer by the same key, so the two strings have to match.
    scheduleOnce([this](float dt) { __exitAppConditionExpire(dt); }, EXIT_WINDOW_SECONDS, "exit window");
}

void HomeScene::__exitAppConditionExpire(float) {
    _exitArmed = false;
}

// Plays the frames once after a random pause of up to 4 seconds, for example 1 second when
// randomUnit() gives 0.25. The closing callback then starts the next round through the method for
// that icon. Each round draws a new pause, which a simple repeating action would not do, and so
// the two icons do not move in step.
void HomeScene::__animateIcon(Node* icon, const char* prefix, const char* key) {
    if (icon == nullptr)
        return;
    Animation* frames = AssetHelper::shared()->getFrameAnimation(prefix, ICON_FRAMES, ICON_FRAME_SECONDS);
    // Without its frames (the sheet is not loaded) the icon stays still rather than spinning in place.
    if (frames == nullptr || frames->getFrames().empty())
        return;
    // Copied into a std::string so that the callback compares the text; comparing two char
    // pointers would compare addresses.
    const std::string again = key;
    icon->runAction(
        Sequence::create(DelayTime::create(4 * randomUnit()), Animate::create(frames), CallFunc::create([this, again] {
                             if (again == "coin")
                                 __animateCoinIcon();
                             else
                                 __animateExpIcon();
                         })));
}

void HomeScene::__animateExpIcon() {
    __animateIcon(_expIcon, "exp_", "exp");
}

void HomeScene::__animateCoinIcon() {
    __animateIcon(_coinIcon, "ic_coin_", "coin");
}
