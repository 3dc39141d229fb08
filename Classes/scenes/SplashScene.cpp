#include "scenes/SplashScene.h"

#include <atomic>

#include "GlobalNames.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/TintButton.h"
#include "data/AssetHelper.h"
#include "data/DataBaseHelper.h"
#include "data/EventCenter.h"
#include "data/LanguageInfo.h"
#include "data/LanguagePack.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "msocket/SocketController.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/LoginRequest.h"
#include "msocket/requests/ReconnectionRequest.h"
#include "msocket/responses/GetMissionResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/LanguageDialog.h"
#include "scenes/NetworkWarnDialog.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"

using namespace engine;
using qozuser::PlayerData;
using qozuser::UserData;

namespace {

// A negative value means that no language was preset. It is written by setPresetLanguage() and
// read when the language would otherwise be asked for.
std::atomic<int> presetLanguage{-1};

// Captions of the login buttons, fixed per language rather than localized texts.
constexpr int VIETNAMESE = 1;

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

Scene* SplashScene::createScene(int mode) {
    auto* layer = new SplashScene();
    // Stored before the scene can enter the display, since onEnter() decides by it which part of
    // the chain to start.
    layer->_startMode = mode;
    if (!layer->init()) {
        delete layer;
        log("SplashScene: the start screen could not be created");
        std::abort();
    }
    layer->autorelease();
    return wrapInScene(layer, screens::SPLASH);
}

SplashScene* SplashScene::running() {
    Scene* scene = Director::shared().getRunningScene();
    // The name check passes for a scene made in any start mode, because createScene() always gives
    // it the same name; the layer itself is then found by its type.
    if (scene == nullptr || scene->getName() != screens::SPLASH)
        return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* splash = dynamic_cast<SplashScene*>(child))
            return splash;
    return nullptr;
}

void SplashScene::setPresetLanguage(int id) {
    presetLanguage = id;
}

SplashScene::~SplashScene() {
    __stopListening();
}

bool SplashScene::init() {
    if (!BaseScene::init())
        return false;
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    if (root == nullptr) {
        log("SplashScene: layout %s missing; the screen stays empty", LAYOUT);
        // A missing layout still counts as success, so the node pointers can all be null while the
        // chain runs. That is why later methods test them before use.
        return true;
    }
    // The layout is stretched to the visible size and arranged before anything is read from it,
    // because the button positions stored below must be the final ones.
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    addChild(root);
    _panel = ui::Helper::child<Node>(root, "Panel_1");
    if (_panel == nullptr)
        return true;
    _logo = ui::Helper::find<Node>(_panel, "logo_2");
    _loadingSprite = ui::Helper::find<Node>(_panel, "Sprite_1");
    _caption = ui::Helper::find<ui::Text>(_panel, "Text_1");
    _leftRule = ui::Helper::find<Node>(_panel, "Image_1");
    _rightRule = ui::Helper::find<Node>(_panel, "Image_2");
    _socialButton = ui::Helper::find<ui::Button>(_panel, "Button_1");
    _playNowButton = ui::Helper::find<ui::Button>(_panel, "Button_2");
    for (const char* name : {"logo_2", "star_3", "star_4", "Sprite_1", "TextField_1"})
        if (Node* node = ui::Helper::find<Node>(_panel, name))
            node->setVisible(false);
    if (_socialButton != nullptr) {
        TintButton::initExtra(_socialButton);
        _socialButton->addClickEventListener([this](Ref*) { __onSocialTapped(); });
        // The resting height is remembered because __showLogin() starts the button elsewhere and a
        // tap moves it; the way back after a failed social login is measured from this value.
        _socialY = _socialButton->getPositionY();
    }
    if (_playNowButton != nullptr) {
        TintButton::initExtra(_playNowButton);
        _playNowButton->addClickEventListener([this](Ref*) { __onPlayNowTapped(); });
        _playNowY = _playNowButton->getPositionY();
    }
    return true;
}

// ---- on display -------------------------------------------------------------------------------

void SplashScene::onEnter() {
    BaseScene::onEnter();
    auto setShown = [](std::initializer_list<Node*> nodes, bool shown) {
        for (Node* node : nodes)
            if (node != nullptr)
                node->setVisible(shown);
    };
    if (_startMode == LOGIN) {
        // This mode skips the downloads and the database and goes straight to the account check.
        enterLoginState();
        setShown({_logo, _loadingSprite}, false);
        setShown({_caption, _leftRule, _rightRule, _playNowButton, _socialButton}, true);
    } else if (_startMode == LOAD_RESOURCE || _startMode == CHANGE_LANGUAGE) {
        setShown({_logo}, true);
        setShown({_caption, _leftRule, _rightRule, _playNowButton, _socialButton}, false);
    }
    if (_startMode == LOAD_RESOURCE)
        initResource();
    if (_startMode == CHANGE_LANGUAGE)
        __changeLanguage();
}

void SplashScene::onExit() {
    NotificationCenter::shared().removeAllObservers(this);
    // The installer's events may come long after this screen is gone (the language dialog of
    // the settings uses the same installer), so its listeners leave with it.
    __stopListening();
    BaseScene::onExit();
}

// ---- the start-up chain -----------------------------------------------------------------------

void SplashScene::initResource() {
    __startAssetLoad();
    LanguagePack::shared()->download([this, held = hold()](bool ok) {
        if (!ok)
            showNetworkErrorDialog(LocalizedString("DIALOG_INIT_RESOUCE_FAIL"));
    });
    __listenTo(LanguagePack::EVENT_DOWNLOAD_LANG_PACK_DONE, [this] {
        LanguagePack* pack = LanguagePack::shared();
        const int langId = UserData::shared()->langId;
        if (!pack->verifyChosenLanguageValid(langId)) {
            showLanguageDialog();
        } else if (pack->checkDatabaseInstalled(langId)) {
            showLoading();
            loadResource();
        } else {
            downloadDatabase();
        }
    });
}

void SplashScene::showLanguageDialog() {
    if (_logo != nullptr)
        _logo->setVisible(false);
    const int preset = presetLanguage;
    // With the default of -1 the first test fails and the list opens. A preset of 2 is taken
    // without asking if the pack offers language 2; if not, the list opens as usual.
    if (preset >= 0 && LanguagePack::shared()->verifyChosenLanguageValid(preset)) {
        log("SplashScene: language %d chosen by the launch settings", preset);
        __chooseLanguage(preset);
        return;
    }
    // The first choice: every row can be chosen, and only a choice closes the list.
    LanguageDialog* dialog = LanguageDialog::create();
    if (dialog == nullptr)
        return;
    dialog->addItemClickListener([this](Ref* sender, ui::ListView::EventType type) {
        auto* list = dynamic_cast<ui::ListView*>(sender);
        const auto& offered = LanguagePack::shared()->languages;
        if (type != ui::ListView::EventType::ON_SELECTED_ITEM_END || list == nullptr)
            return;
        const long index = list->getCurSelectedIndex();
        // The row is an index into the offered languages and not a language id, so it is checked
        // against their number and then translated.
        if (index >= 0 && index < static_cast<long>(offered.size()))
            __chooseLanguage(offered[index]->id);
    });
    dialog->show(this);
}

void SplashScene::__chooseLanguage(int id) {
    LanguageInfo* info = LanguagePack::shared()->getLanguageInfo(id);
    if (info == nullptr)
        return;
    // Saved first, because downloadDatabase() takes the language from UserData and not from an
    // argument.
    UserData::shared()->savePreferLangId(info->id);
    log("selected item with info name: %s", info->name.c_str());
    downloadDatabase();
}

void SplashScene::downloadDatabase() {
    // Both outcomes are listened for before the download is asked for. A retry comes through here
    // again, and __listenTo() then replaces the handlers of the failed attempt.
    __listenTo(LanguagePack::EVENT_DATABASE_DOWNLOAD_SUCCEED, [this] { loadResource(); });
    __listenTo(LanguagePack::EVENT_DATABASE_DOWNLOAD_ERROR, [this] {
        log("Download database error");
        hideLoading();
        showErrorDialog(LocalizedString("DIALOG_DOWNLOAD_DB_ERROR"));
    });
    LanguagePack::shared()->downloadDatabase(UserData::shared()->langId);
    showLoading();
}

void SplashScene::loadResource() {
    log("Will loading resource");
    PurgeLocalizedStringCache();
    UserData::shared()->setup();
    // The questions load on the database's worker while the sprite sheets are still coming in;
    // the login needs only the questions (what it leads to waits for the sheets). Held until
    // the database is in.
    db::DataBaseHelper* database = db::DataBaseHelper::shared();
    // A second load (a retry, another language) replaces the questions instead of adding to them.
    database->unloadSync();
    database->load([this, held = hold()] { enterLoginState(); });
}

void SplashScene::__startAssetLoad() {
    if (_assetsStarted)
        return;
    _assetsStarted = true;
    if (_startMode != LOAD_RESOURCE) {
        _assetsLoaded = true;
        return;
    }
    AssetHelper::shared()->load([this, held = hold()] {
        _assetsLoaded = true;
        std::vector<std::function<void()>> waiting;
        waiting.swap(_afterAssets);
        for (auto& then : waiting)
            then();
    });
}

void SplashScene::__whenAssetsLoaded(std::function<void()> then) {
    __startAssetLoad();
    if (_assetsLoaded)
        then();
    else
        _afterAssets.push_back(std::move(then));
}

void SplashScene::enterLoginState() {
    // Called from the database's worker too; the screen lives until this has run.
    postToMainThread([this] {
        PlayerData* me = UserData::shared()->me;
        if (me->loginType == PlayerData::LOGIN_NONE) {
            __whenAssetsLoaded([this] { __showLogin(); });
            return;
        }
        _autoLogin = true;
        if (me->loginType == PlayerData::LOGIN_DEVICE) {
            __requestLoginMsg();
        } else if (me->loginType == PlayerData::LOGIN_SOCIAL) {
            screenhooks::current().socialLogin([this, held = hold()](bool ok) {
                if (ok) {
                    UserData::shared()->setup();
                    __requestLoginMsg();
                } else {
                    __showLogin();
                }
            });
        }
    });
}

void SplashScene::__changeLanguage() {
    showLoading();
    // The connection and the account go before the content is exchanged, so nothing of the old
    // session is carried into the new language. The flush keeps the logout even if the game ends
    // during the reload.
    msocket::SocketController::shared()->close();
    UserData::shared()->resetLogin();
    UserDefault::shared().flush();
    PurgeLocalizedStringCache();
    db::DataBaseHelper* database = db::DataBaseHelper::shared();
    database->unloadSync();
    // A missing database takes the longer way through downloadDatabase() and loadResource(). Both
    // ways end in enterLoginState().
    if (!LanguagePack::shared()->checkDatabaseInstalled(UserData::shared()->langId)) {
        downloadDatabase();
        return;
    }
    database->load([this, held = hold()] { enterLoginState(); });
}

void SplashScene::showLoading() {
    // A visible sprite is taken to be animating already, so repeated calls do not restart it from
    // the first frame.
    if (_loadingSprite == nullptr || _loadingSprite->isVisible())
        return;
    if (_logo != nullptr)
        _logo->setVisible(true);
    _loadingSprite->setVisible(true);
    // __showLogin() fades this sprite out without hiding it, so the opacity has to be restored
    // before it can be seen again.
    _loadingSprite->setOpacity(255);
    _loadingSprite->stopAllActions();
    Animation* frames = AssetHelper::shared()->getFrameAnimation("splash/", LOADING_FRAMES, LOADING_FRAME_SECONDS);
    if (frames != nullptr)
        _loadingSprite->runAction(RepeatForever::create(Animate::create(frames)));
}

void SplashScene::hideLoading() {
    if (_loadingSprite != nullptr)
        _loadingSprite->setVisible(false);
}

void SplashScene::showErrorDialog(const std::string& text) {
    InfoDialog* dialog = InfoDialog::create(false);
    if (dialog == nullptr)
        return;
    dialog->setContent(text);
    dialog->setConfirmTitle(LocalizedString("DIALOG_CONFIRM_TRY_AGAIN"));
    // The retry hangs on the dialog being hidden, so closing it always starts the download again.
    dialog->setHiddenCallback([this] { downloadDatabase(); });
    dialog->show(dialogLayer);
}

void SplashScene::showNetworkErrorDialog(const std::string& text) {
    InfoDialog* dialog = InfoDialog::create(false);
    if (dialog == nullptr)
        return;
    dialog->setContent(text);
    dialog->setConfirmTitle(LocalizedString("DIALOG_CONFIRM_TRY_AGAIN"));
    // Here the language pack itself is missing, so the retry starts from the beginning of the
    // chain and not from the database.
    dialog->setHiddenCallback([this] { initResource(); });
    dialog->show(dialogLayer);
}

void SplashScene::__listenTo(const char* event, std::function<void()> handler) {
    EventDispatcher* dispatcher = Director::shared().getEventDispatcher();
    // Removes every listener of this event name, whoever added it, so that one handler remains and
    // a retry does not run the next step twice.
    dispatcher->removeCustomEventListeners(event);
    // The stored pointer belongs to a listener that was just removed; left in the map, it would be
    // passed to removeEventListener() again by __stopListening().
    _installerListeners.erase(event);
    // The installer raises its events on the main thread.
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener(event, [handler = std::move(handler)](EventCustom*) { handler(); });
    if (listener != nullptr)
        _installerListeners[event] = listener;
}

void SplashScene::__stopListening() {
    EventDispatcher* dispatcher = Director::shared().getEventDispatcher();
    for (auto& [event, listener] : _installerListeners)
        dispatcher->removeEventListener(listener);
    _installerListeners.clear();
}

// ---- login ------------------------------------------------------------------------------------

void SplashScene::__showLogin() {
    const bool vietnamese = UserData::shared()->langId == VIETNAMESE;
    if (_playNowButton != nullptr)
        _playNowButton->setTitleText(vietnamese ? "CHƠI\nNGAY" : "PLAY\nNOW");
    if (_caption != nullptr)
        _caption->setString(vietnamese ? "ĐĂNG NHẬP" : "LOGIN");
    const float visibleWidth = Director::shared().getVisibleSize().width;
    if (_caption != nullptr) {
        const float ruleWidth = (visibleWidth - _caption->getContentSize().width * _caption->getScaleX()) / 2;
        for (Node* rule : {_leftRule, _rightRule})
            if (rule != nullptr)
                rule->setContentSize(Size(ruleWidth, rule->getContentSize().height));
    }
    if (_loadingSprite != nullptr)
        _loadingSprite->runAction(FadeOut::create(0.2f));
    if (_logo != nullptr) {
        _logo->stopAllActions();
        const float top = Director::shared().getVisibleSize().height * LOGIN_LOGO_HEIGHT_SHARE;
        _logo->runAction(EaseBackOut::create(
            Spawn::create(MoveTo::create(LOGO_EXIT_SECONDS, Vec2(_logo->getPositionX(), top)),
                          ScaleTo::create(LOGO_EXIT_SECONDS, LOGIN_LOGO_SCALE))));
    }
    if (_caption != nullptr) {
        _caption->setVisible(true);
        _caption->setOpacity(0);
        _caption->runAction(Sequence::create(DelayTime::create(CAPTION_WAIT), FadeIn::create(CAPTION_FADE)));
    }
    for (Node* rule : {_leftRule, _rightRule}) {
        if (rule == nullptr)
            continue;
        rule->setVisible(true);
        rule->setScaleX(0);
        rule->runAction(Sequence::create(DelayTime::create(RULES_WAIT), ScaleTo::create(RULES_SCALE, 1.f, 1.f)));
    }
    const float design = Director::shared().getVisibleSize().height;
    struct Entry {
        ui::Button* button;
        float restY;
        float startY;
    };
    for (const Entry& entry : {Entry{_playNowButton, _playNowY, design}, Entry{_socialButton, _socialY, 0.f}}) {
        if (entry.button == nullptr)
            continue;
        entry.button->stopAllActions();
        entry.button->setVisible(true);
        entry.button->setOpacity(255);
        entry.button->setTouchEnabled(true);
        entry.button->setPositionY(entry.startY);
        entry.button->runAction(Sequence::create(
            DelayTime::create(BUTTONS_WAIT),
            EaseBackOut::create(MoveTo::create(BUTTONS_MOVE, Vec2(entry.button->getPositionX(), entry.restY)))));
    }
}

void SplashScene::__onPlayNowTapped() {
    log("SplashScene: play now");
    __leaveLoginButtonsFor(_playNowButton, [this] {
        UserDefault& store = UserDefault::shared();
        // The account type is stored before setup() runs, because the login request chooses its
        // form by the type found in the user data.
        store.setIntegerForKey(global::PREF_LAST_LOGIN.key, PlayerData::LOGIN_DEVICE);
        store.flush();
        UserData::shared()->setup();
        __requestLoginMsg();
    });
}

void SplashScene::__onSocialTapped() {
    // The hold passes from this closure into the hook's callback, so the screen is still there
    // when the platform answers, however long that takes.
    __leaveLoginButtonsFor(_socialButton, [this, held = hold()] {
        screenhooks::current().socialLogin([this, held](bool ok) { __loginFBCallback(ok); });
    });
}

void SplashScene::__leaveLoginButtonsFor(ui::Button* chosen, std::function<void()> then) {
    // Without the button or the caption there is no distance to move, so nothing happens and
    // `then` is not run.
    if (chosen == nullptr || _caption == nullptr)
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    // The chosen button rises to the caption's place while the rest fades away beside it.
    const float d = _caption->getPositionY() - (chosen->getPositionY() + chosen->getContentSize().height / 2);
    // With the caption at 600 and a button at 300 that is 100 high, d is 600 - (300 + 50) = 250.
    // The button ends at 550, and half its height above that is the caption's 600.
    ui::Button* other = chosen == _playNowButton ? _socialButton : _playNowButton;
    for (Node* node : std::initializer_list<Node*>{other, _leftRule, _rightRule, _caption}) {
        if (node == nullptr)
            continue;
        node->runAction(Spawn::create(FadeOut::create(LOGIN_TAP_MOVE), MoveBy::create(LOGIN_TAP_MOVE, Vec2(0, d))));
    }
    // Both buttons stop taking touches for the length of the move, so a second tap cannot start
    // another login beside the first.
    if (other != nullptr)
        other->setTouchEnabled(false);
    chosen->setTouchEnabled(false);
    _loginRequested = true;
    // The login starts when the move has ended and not at the tap, so `then` finds the button in
    // its final place.
    chosen->runAction(Sequence::create(MoveBy::create(LOGIN_TAP_MOVE, Vec2(0, d)), CallFunc::create(std::move(then))));
}

void SplashScene::__loginFBCallback(bool ok) {
    if (ok) {
        UserData::shared()->setup();
        __requestLoginMsg();
        return;
    }
    const std::string failureKey = screenhooks::current().socialLoginFailureKey();
    postToMainThread([this, failureKey] {
        _loginRequested = false;
        // Everything returns to where the login buttons rest, so the player can try again.
        const float back = _socialY - _socialButton->getPositionY();
        _socialButton->setTouchEnabled(true);
        for (Node* node : std::initializer_list<Node*>{_playNowButton, _leftRule, _rightRule, _caption}) {
            if (node == nullptr)
                continue;
            node->runAction(
                Spawn::create(FadeIn::create(LOGIN_TAP_MOVE), MoveBy::create(LOGIN_TAP_MOVE, Vec2(0, back))));
        }
        _socialButton->runAction(
            Sequence::create(MoveBy::create(LOGIN_TAP_MOVE, Vec2(0, back)), CallFunc::create([this] {
                                 if (_playNowButton != nullptr)
                                     _playNowButton->setTouchEnabled(true);
                             })));
        InfoDialog* dialog = InfoDialog::create(false);
        if (dialog == nullptr)
            return;
        dialog->setContent(LocalizedString(failureKey.c_str()));
        dialog->show(dialogLayer);
    });
}

void SplashScene::__requestLoginMsg() {
    log("Will request login to server...");
    // Logins can be asked for by a tap, by connection events and by the warning dialog; the lock
    // lets one request be built and sent at a time.
    std::lock_guard<std::mutex> lock(_loginMutex);
    log("Preparing to request....");
    UserData* user = UserData::shared();
    PlayerData* me = user->me;
    // A social account identifies itself by its id, name and access token, a device account by the
    // device's unique id with an empty name.
    if (me->loginType == PlayerData::LOGIN_SOCIAL) {
        log("User is a facebook account");
        msocket::SocketController::shared()->send(
            msocket::LoginRequest::create(me->socialId, me->name, user->mobileInfo, user->platformCode, user->langId,
                                          screenhooks::current().socialAccessToken()));
    } else if (me->loginType == PlayerData::LOGIN_DEVICE) {
        log("User is a device account");
        msocket::SocketController::shared()->send(msocket::LoginRequest::create(
            screenhooks::current().uniqueId(), "", user->mobileInfo, user->platformCode, user->langId));
    } else {
        // Nothing was sent, so no request is counted and no overdue timer is started.
        return;
    }
    // A connection that is taken and then dropped reports nothing by itself; the reply's
    // absence does.
    const int request = ++_loginRequests;
    // Each request gets its own timer, with its number in the timer's name, so a later request
    // does not replace the timer of an earlier one.
    postToMainThread([this, request] {
        scheduleOnce([this, request](float) { __loginReplyOverdue(request); }, LOGIN_REPLY_SECONDS,
                     "login reply " + std::to_string(request));
    });
}

void SplashScene::__loginReplyOverdue(int request) {
    // Requests up to the count stored by the last reply are settled. After two requests and one
    // reply the count is 2, so timers 1 and 2 end here, while a third request that stays
    // unanswered gets past this test and shows the warning.
    if (_leaving || _loginReplies >= request)
        return;
    log("SplashScene: no login reply after %.0f s", LOGIN_REPLY_SECONDS);
    _loginFailed = true;
    hideLoading();
    _showNetworkDialog();
}

// ---- responses and connection events ----------------------------------------------------------

void SplashScene::_receiveMsgResponse(Ref* object) {
    BaseScene::_receiveMsgResponse(object);
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    if (response == nullptr)
        return;
    log("Receive msg response");
    UserData* user = UserData::shared();
    switch (response->msgId) {
        case msocket::LoginResponse::CODE: {
            // A refusal counts as an answer too: it settles all requests sent so far, so their
            // timers stay silent and the failure is reported once, below.
            _loginReplies = _loginRequests.load();
            auto* login = static_cast<msocket::LoginResponse*>(response);
            if (!login->success) {
                // Remembered for the warning's reconnect action, which then sends the login again
                // if the connection is still up.
                _loginFailed = true;
                postToMainThread([this] { _showNetworkDialog(); });
                break;
            }
            _loginFailed = false;
            PlayerData* me = user->me;
            me->id = int(login->userId);
            me->name = login->name;
            // Coins and level are kept both in the user data and in the player's own record, so
            // the two have to be written together.
            user->coin = int(login->coin);
            me->coin = int(login->coin);
            user->level = login->level;
            me->level = login->level;
            user->rewardLikeOffered = login->rewardLikeOffered;
            user->rewardLikeCoin = int(login->rewardLikeCoin);
            user->rewardShareOffered = login->rewardShareOffered;
            user->rewardShareCoin = int(login->rewardShareCoin);
            user->rewardVideoOffered = login->rewardVideoOffered;
            user->rewardVideoCoin = int(login->rewardVideoCoin);
            user->practiceFee = int(login->practiceFee);
            me->avatar = login->avatar;
            user->loggedIn = true;
            user->reconnectGameId = int(login->gameId);
            user->gameId = int(login->gameId);
            // A game id above 0 means there is a game to return to. With 0 the mission reply leads
            // home.
            _reconnectPending = login->gameId > 0;
            // The mission offer is fetched in either case, and its reply, not this one, decides
            // where the player goes next.
            msocket::SocketController::shared()->send(msocket::GetMissionRequest::create());
            screenhooks::current().initializeAdvertising(login->adId1, login->adId2, login->adId3);
            EventCenter::shared()->dispatchEvent(EventCenter::EVENT_LOGIN);
            break;
        }
        case msocket::GetMissionResponse::CODE: {
            auto* offer = static_cast<msocket::GetMissionResponse*>(response);
            MissionInfo* mission = user->mission;
            // A failed offer only marks the mission as unavailable; its other fields keep their
            // old values and the start-up goes on.
            if (offer->success) {
                mission->missionId = offer->missionId;
                mission->rewardCoin = int(offer->rewardCoin);
                mission->feeCoin = int(offer->feeCoin);
                mission->target = offer->target;
                mission->timeLimit = offer->timeLimit;
                mission->available = true;
            } else {
                mission->available = false;
            }
            // The mission data is filled in before leaving, so the next screen finds it ready.
            if (_reconnectPending) {
                msocket::SocketController::shared()->send(
                    msocket::ReconnectionRequest::create(user->langId, user->me->id, user->reconnectGameId));
            } else {
                postToMainThread([this] { __goHome(); });
            }
            break;
        }
        case msocket::ReconnectionResponse::CODE: {
            // Without a pending game this reply belongs to no request of the chain, and acting on
            // it could move the player a second time.
            if (!_reconnectPending)
                break;
            auto* reply = static_cast<msocket::ReconnectionResponse*>(response);
            // Stays null when the reply failed or names another kind of game, and the posted work
            // then goes home.
            const char* screen = nullptr;
            if (reply->success && reply->reconnectKind == msocket::ReconnectionResponse::MISSION)
                screen = screens::MISSION_REJOIN;
            if (reply->success && reply->reconnectKind == msocket::ReconnectionResponse::DUEL)
                screen = screens::ONLINE_PLAY_REJOIN;
            postToMainThread([this, screen, reply] { screen ? __rejoin(screen, reply) : __goHome(); }, reply);
            break;
        }
        default:
            break;
    }
}

void SplashScene::__goHome() {
    if (_leaving)
        return;
    if (!_assetsLoaded) {
        __whenAssetsLoaded([this] { __goHome(); });
        return;
    }
    _leaving = true;
    NotificationCenter::shared().removeAllObservers(this);
    if (!ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_RIGHT, NEXT_SCREEN_SECONDS))
        _leaving = false;
}

void SplashScene::__rejoin(const char* screen, Ref* reply) {
    if (_leaving)
        return;
    if (!_assetsLoaded) {
        if (reply != nullptr)
            reply->retain();
        __whenAssetsLoaded([this, screen, reply] {
            __rejoin(screen, reply);
            if (reply != nullptr)
                reply->release();
        });
        return;
    }
    _leaving = true;
    NotificationCenter::shared().removeAllObservers(this);
    if (ScreenRouter::shared().go(screen, ScreenTransition::SLIDE_FROM_RIGHT, NEXT_SCREEN_SECONDS, reply))
        return;
    // No play screen to rejoin in yet: the game continues from the home screen.
    _leaving = false;
    __goHome();
}

void SplashScene::_showNetworkDialog() {
    if (!_assetsLoaded && _startMode == LOAD_RESOURCE) {
        __whenAssetsLoaded([this] { _showNetworkDialog(); });
        return;
    }
    BaseScene::_showNetworkDialog();
    if (networkWarnDialog == nullptr)
        return;
    // Reconnecting from here also asks again for a login that failed or was never answered.
    networkWarnDialog->setReconnectAction([this] {
        msocket::SocketController* socket = msocket::SocketController::shared();
        const bool connected = socket->getState() == msocket::SocketController::STATE_CONNECTED;
        if ((_loginFailed || !_autoLogin) && UserData::shared()->me->loginType != PlayerData::LOGIN_NONE &&
            (connected || !_autoLogin)) {
            _loginFailed = false;
            __requestLoginMsg();
        } else {
            socket->open();
        }
    });
}

void SplashScene::_receiveNetworkConnected(Ref* sender) {
    BaseScene::_receiveNetworkConnected(sender);
}

void SplashScene::_receiveNetworkDisconnected(Ref*) {
    postToMainThread([this] { _showNetworkDialog(); });
}

void SplashScene::_receiveSocketConnecting(Ref*) {
    postToMainThread([this] {
        // A new connection attempt makes the warning out of date, so it is taken down and the
        // loading animation shows that something is going on.
        if (networkWarnDialog != nullptr && networkWarnDialog->getParent() != nullptr)
            networkWarnDialog->removeFromParent();
        if (_loadingSprite != nullptr && !_loadingSprite->isVisible())
            showLoading();
    });
}

void SplashScene::_receiveSocketConnectFailed(Ref* sender) {
    postToMainThread([this] {
        hideLoading();
        // A login that cannot reach the server would otherwise leave the screen with nothing to
        // tap; the warning's reconnect button tries again.
        if (isLoggingIn())
            _showNetworkDialog();
    });
    BaseScene::_receiveSocketConnectFailed(sender);
}

void SplashScene::_receiveSocketDisconnected(Ref* sender) {
    postToMainThread([this] { hideLoading(); });
    BaseScene::_receiveSocketDisconnected(sender);
}

void SplashScene::_receiveSocketConnected(Ref* sender) {
    BaseScene::_receiveSocketConnected(sender);
    // After a tap on a login button the handler sends the request itself, so a connection alone
    // triggers a login only in the automatic case.
    if (_autoLogin)
        __requestLoginMsg();
}

void SplashScene::_receiveSocketReconnected(Ref* sender) {
    BaseScene::_receiveSocketReconnected(sender);
    // A restored connection gets a fresh login as well, and its request is counted and timed like
    // the first.
    if (_autoLogin)
        __requestLoginMsg();
}

void SplashScene::pauseToBackground() {}
void SplashScene::resumeFromBackground() {}
