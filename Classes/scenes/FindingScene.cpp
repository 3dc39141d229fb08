/*
 * Runs the search for an opponent and the reveal of the match. __build wires the layout; when the
 * entry transition ends, the search starts, is left to the guide, or is skipped for a match handed
 * in beforehand. __timerTxtTick then drives counter, lights, ring and time limit until a response
 * or a network event changes the state. A match goes into the shared UserData first, and the
 * reveal follows as a chain: opponent's card, player info, flying coins, counting pot, duel.
 * Responses and network events reach the nodes through __postToMainThread, and once _found is set
 * network events are ignored.
 */
#include "scenes/FindingScene.h"

#include <cmath>
#include <filesystem>

#include "GlobalNames.h"
#include "base/ScreenLayout.h"
#include "base/action/AutoRotateBezierTo.h"
#include "base/widget/TintButton.h"
#include "controllers/OnlineController.h"
#include "data/AssetHelper.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "plugins/AvatarFBLoader.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/SocketController.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "base/widget/TextFormat.h"
#include "scenes/ScreenRouter.h"

namespace {

constexpr char LAYOUT[] = "finding.csb";
// A timer is found again by its target and key together, so stopping the search by TIMER_KEY
// leaves the pot's timer and the pending scene change alone.
constexpr char TIMER_KEY[] = "FindingScene::__timerTxtTick";
constexpr char POT_KEY[] = "FindingScene::__increaseCoinTicked";
constexpr char NEXT_KEY[] = "FindingScene::__nextScene";
constexpr char COIN_FRAME[] = "coin_r_01.png";
constexpr char COIN_ANIMATION[] = "coin_r_0";
constexpr float RING_SCALE = 2.3f;
constexpr double LIGHT_STEP = 0.14;  // of the visible width, per second
constexpr int COINS_FLOWN = 20;
constexpr float NEXT_SCENE_AFTER = 4.0f;
constexpr float TO_DUEL_FADE = 0.2f;
constexpr float HOME_AFTER_CANCEL = 0.3f;
constexpr float HOME_AFTER_FAILURE = 0.5f;
constexpr int POT_STEPS = 8;
constexpr int GUIDE_Z_ORDER = 100;

// A null node is skipped, so optional layout nodes can be passed unchecked, as __showPlayerInfo
// does with info->group.
void fadeInFromZero(engine::Node* node, float seconds) {
    if (!node) {
        return;
    }
    node->setVisible(true);
    node->setOpacity(0);
    node->runAction(engine::FadeIn::create(seconds));
}

// One pulse of 0.7 seconds: the ring grows to RING_SCALE while it fades out, and the drop sound
// comes 0.3 seconds in. It ends large and transparent, so scale 0 and opacity 255 must be set
// again before the next pulse, as __timerTxtTick does.
engine::FiniteTimeAction* ringPulse() {
    return engine::Spawn::create(engine::ScaleTo::create(0.7f, RING_SCALE), engine::FadeOut::create(0.7f),
                                 engine::Sequence::create(engine::DelayTime::create(0.3f), engine::CallFunc::create([] {
                                                              SoundHelper::shared()->play(global::SOUND_DROP);
                                                          })));
}

// The server's reason for refusing a search, in the player's language when it is one we know.
std::string refusalText(const std::string& reason) {
    static const std::pair<const char*, const char*> known[] = {
        {"not enough coins", "FINDING_WARNING_NOT_ENOUGH_COINS"},
        {"already in a game", "FINDING_WARNING_ALREADY_IN_GAME"},
    };
    // The comparison is exact. A reason in other words is shown as the server sent it, and an
    // empty one becomes the timeout text.
    for (const auto& [text, key] : known)
        if (reason == text) return LocalizedString(key);
    return reason.empty() ? LocalizedString("FINDING_WARNING_TIMEOUT_FIND_PLAYER") : reason;
}

void showHome(float seconds) {
    ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, seconds);
}

}  // namespace

std::string FindingScene::formatCoin(long coins) {
    return textformat::coins(coins);
}

// Copies the match into UserData, where the cards and the pot read it, so it has to run before
// __showFinded. The own id picks the opponent: for id 7, a match between 7 and 9 stores player 9,
// whichever side the server put it on.
void FindingScene::storeMatch(const msocket::FindingResponse& match) {
    auto* user = qozuser::UserData::shared();
    user->reconnectGameId = static_cast<int>(match.gameId);
    user->gameId = static_cast<int>(match.gameId);
    user->stake = static_cast<int>(match.stake);
    user->matchQuestionCount = qozuser::UserData::matchQuestionsFrom(match.questionCount);
    user->matchMaxPoints = qozuser::UserData::maxPointsFor(match.questionCount);
    const msocket::FindingPlayer& other = match.playerA.userId == user->me->id ? match.playerB : match.playerA;
    auto* opponent = user->opponent;
    opponent->id = static_cast<int>(other.userId);
    opponent->name = other.name;
    opponent->avatar = other.avatar;
    opponent->level = other.level;
    opponent->coin = static_cast<int>(other.coin);
    // The length of the avatar text decides the login type: "12" gives LOGIN_DEVICE, "123" gives
    // LOGIN_SOCIAL. The cached photo is looked up last, when the opponent's fields above are
    // filled.
    opponent->loginType = other.avatar.size() < 3 ? qozuser::PlayerData::LOGIN_DEVICE : qozuser::PlayerData::LOGIN_SOCIAL;
    AvatarFBLoader::useCachedPhoto(opponent);
}

engine::Scene* FindingScene::createScene() {
    auto* scene = engine::Scene::create();
    auto* screen = new FindingScene();
    screen->__build();
    screen->setTag(SCREEN_TAG);
    scene->setName(screens::FINDING);
    scene->addChild(screen);
    // The scene took its own reference in addChild, so the one from `new` is given up here and the
    // scene alone keeps the screen.
    screen->release();
    return scene;
}

// Clearing the flag first turns work still queued by __postToMainThread into a no-op. The timer
// callbacks capture `this`, so they must be gone before the object is, and the releases pair with
// the retains made in __build.
FindingScene::~FindingScene() {
    *alive = false;
    auto* scheduler = engine::Director::shared().getScheduler();
    scheduler->unscheduleAllForTarget(this);
    for (auto* light : _lights) {
        light->release();
    }
}

// A node that the layout lacks stays null, which is why later methods test the pointers. What
// belongs to the search or the reveal is hidden at the end, so the method that needs such a node
// has to make it visible itself.
bool FindingScene::__build() {
    if (!BaseScene::init())
        return false;
    engine::Node* panel = takeLayoutPanel(this, LAYOUT, "Panel_1", "FindingScene");
    if (!panel)
        return false;

    using engine::ui::Helper;
    _backButton = Helper::child<engine::ui::Button>(panel, "Button_1");
    _searchRing = Helper::child<engine::Node>(panel, "frame2");
    _myFrame = Helper::child<engine::Node>(panel, "Image_1");
    _opponentFrame = Helper::find<engine::Node>(panel, "Image_2");
    _myAvatar = _myFrame ? Helper::child<engine::Node>(_myFrame, "avt_1") : nullptr;
    _opponentAvatar = _opponentFrame ? Helper::child<engine::Node>(_opponentFrame, "avt_2") : nullptr;
    // The two cards share the names of their coin and level texts; only the group and the name
    // field differ. With no frame the group is null and nothing below it is looked up.
    auto fillInfo = [](PlayerInfo& info, engine::Node* frame, const char* group, const char* name) {
        info.group = frame ? Helper::child<engine::Node>(frame, group) : nullptr;
        if (!info.group) {
            return;
        }
        info.name = Helper::child<engine::ui::Text>(info.group, name);
        info.coinTitle = Helper::child<engine::ui::Text>(info.group, "Text_3");
        info.coinValue = Helper::child<engine::ui::Text>(info.group, "Text_4");
        info.levelTitle = Helper::child<engine::ui::Text>(info.group, "Text_5");
        info.levelValue = Helper::child<engine::ui::Text>(info.group, "Text_6");
    };
    fillInfo(_myInfo, _myFrame, "Node_1", "Text_11");
    fillInfo(_opponentInfo, _opponentFrame, "Node_1_0", "Text_12");
    _titleText = Helper::find<engine::ui::Text>(panel, "Text_2");
    _secondsLabel = Helper::child<engine::ui::TextBMFont>(panel, "BitmapFontLabel_3");
    _potPanel = Helper::find<engine::Node>(panel, "Panel_5");
    _potLabel = Helper::find<engine::ui::TextBMFont>(panel, "BitmapFontLabel_4");
    _warningNode = Helper::child<engine::Node>(panel, "connectfailwarnnode");
    if (_warningNode) {
        _warningText = Helper::child<engine::ui::Text>(_warningNode, "connectfailwarntxt");
        _retryButton = Helper::child<engine::ui::Button>(_warningNode, "connectfailwarnbtn");
    }

    if (_backButton) {
        TintButton::initExtra(_backButton);
        _backButton->setTitleText(LocalizedString("COMMON_BUTTON_BACK_LOWER"));
        _backButton->setVisible(false);
        _backButton->addClickEventListener([this](engine::Ref*) { __clickedBack(); });
        backKeyPresses(_backButton);
    }
    if (_retryButton) {
        TintButton::initExtra(_retryButton);
        _retryButton->addClickEventListener([this](engine::Ref*) { __clickedRetry(); });
    }
    if (_titleText) {
        _titleText->setString(LocalizedString("FINDING_TITLE_WHEN_FINDING"));
    }
    if (_warningText) {
        // The layout's text is a key, like every visible text.
        _warningText->setString(LocalizedString(_warningText->getString().c_str()));
    }
    for (PlayerInfo* info : {&_myInfo, &_opponentInfo}) {
        if (info->coinTitle) info->coinTitle->setString(LocalizedString("FINDING_COIN_LABLE"));
        if (info->levelTitle) info->levelTitle->setString(LocalizedString("FINDING_LEVEL_LABEL"));
        if (info->group) info->group->setVisible(false);
    }
    for (int i = 1; i <= LIGHT_COUNT; ++i) {
        auto* light = Helper::child<engine::Node>(panel, "light_" + std::to_string(i));
        if (!light) {
            continue;
        }
        // The list is reordered on the ticks, so each light gets a reference of its own until the
        // destructor. _lightPositions keeps the layout's order and is never reordered: the lights
        // move through these fixed places.
        light->retain();
        light->setVisible(false);
        _lights.push_back(light);
        _lightPositions.push_back(static_cast<int>(light->getPosition().x));
    }
    for (engine::Node* node : {_opponentFrame, _searchRing, static_cast<engine::Node*>(_secondsLabel), _potPanel,
                               static_cast<engine::Node*>(_potLabel), _warningNode}) {
        if (node) node->setVisible(false);
    }
    if (_secondsLabel) _secondsLabel->setString("0");
    if (_potLabel) _potLabel->setString("0");
    if (_opponentAvatar) _opponentAvatar->setVisible(true);
    if (_myAvatar) AssetHelper::shared()->showAvatar(qozuser::UserData::shared()->me, _myAvatar);

    return true;
}

void FindingScene::onEnter() {
    BaseScene::onEnter();
    SoundHelper::shared()->playBackgroundMusic(global::MUSIC_FINDING);
    // The opponent's photo, when it arrives after the card was drawn, replaces the stand-in
    // (the loader announces on the main thread).
    engine::NotificationCenter::shared().addObserver(
        this,
        [this](engine::Ref* object) {
            // Until _found is set, this screen has not stored an opponent, so announcements are
            // ignored; after that only the one for this opponent's photo causes a redraw.
            qozuser::PlayerData* opponent = qozuser::UserData::shared()->opponent;
            if (_found && _opponentAvatar && AvatarFBLoader::announcesPhotoOf(object, opponent))
                AssetHelper::shared()->redrawAvatar(opponent, _opponentAvatar);
        },
        AvatarFBLoaderLoadedNotification);
}

void FindingScene::onExit() {
    engine::NotificationCenter::shared().removeAllObservers(this);
    BaseScene::onExit();
}

// Chooses how the search begins. A match given by initFastPlayData wins over the guide, and the
// guide over a normal search. With the guide only the animation starts and no request is sent from
// here. Without a login the warning appears, and its retry button opens the socket.
void FindingScene::onEnterTransitionDidFinish() {
    BaseScene::onEnterTransitionDidFinish();
    const bool helpFind = engine::UserDefault::shared().getBoolForKey(global::PREF_HELP_FIND.key, global::PREF_HELP_FIND.defaultValue);
    _tutorial = helpFind || qozuser::UserData::shared()->forceFindingTutorial;
    if (_fastPlay) {
        _tutorial = false;
    }
    if (_tutorial) {
        // The matchmaking guide drives the rest. Without one the search runs as usual, so a
        // first-time player is never left on a search that nothing drives.
        if (engine::Node* guide = ScreenRouter::shared().createLayer(layers::FINDING_TUTORIAL, this)) {
            addChild(guide, GUIDE_Z_ORDER);
            __startFinding();
            return;
        }
        _tutorial = false;
    }
    if (!_fastPlay) {
        if (qozuser::UserData::shared()->loggedIn) {
            __startFinding();
            __requestFinding();
        } else if (_warningNode) {
            _warningNode->setVisible(true);
        }
    }
}

// _fastPlay has to be set before the entry transition ends, because onEnterTransitionDidFinish
// reads it to hold back both the guide and the search. The response then takes the same path as
// one from the socket.
void FindingScene::initFastPlayData(msocket::FindingResponse* response) {
    qozuser::UserData::shared()->forceFindingTutorial = false;
    _fastPlay = true;
    __excuteFindingResponse(response);
}

// Queues work without keeping the screen alive. The weak token can be locked only while the
// screen's flag exists, and the flag is false from the start of the destructor. Work that merely
// changes the scene is dropped the same way, so a late answer cannot pull the player away from a
// later screen.
void FindingScene::__postToMainThread(std::function<void()> work) {
    std::weak_ptr<bool> token = alive;
    engine::Director::shared().getScheduler()->performFunctionInMainThread([token, work = std::move(work)] {
        if (auto flag = token.lock(); flag && *flag) {
            work();
        }
    });
}

float FindingScene::__draw() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

void FindingScene::__requestFinding() {
    OnlineController::sendRequest(msocket::FindingRequest::create());
}

// Starts the animation and the timer only; the request is a separate call. That lets the guide
// show a search without asking for one, and a connecting socket show it before the request goes
// out. _seconds is not reset here: __giveUp and __restartFinding do that.
void FindingScene::__startFinding() {
    for (auto* light : _lights) {
        fadeInFromZero(light, 0.3f);
    }
    if (_searchRing) {
        _searchRing->setVisible(true);
        _searchRing->setScale(0);
        _searchRing->runAction(engine::Sequence::create(engine::DelayTime::create(0.3f),
                                                        ringPulse()));
    }
    engine::Director::shared().getScheduler()->schedule([this](float dt) { __timerTxtTick(dt); }, this, 1.0f,
                                                        engine::Scheduler::REPEAT_FOREVER, 1.0f, false, TIMER_KEY);
}

void FindingScene::__timerTxtTick(float) {
    _seconds += 1;
    if (_secondsLabel) {
        _secondsLabel->setVisible(true);
        if (_seconds == 1) {
            _secondsLabel->setOpacity(0);
            _secondsLabel->setString("1");
            _secondsLabel->runAction(engine::FadeIn::create(0.3f));
        } else {
            // The number changes while the label is invisible, and the 0.3 seconds of fading end
            // well inside the one-second tick. Full opacity is set first in case an earlier fade
            // was cut short.
            _secondsLabel->setOpacity(255);
            const std::string text = std::to_string(_seconds);
            auto* label = _secondsLabel;
            _secondsLabel->runAction(engine::Sequence::create(engine::FadeOut::create(0.1f),
                                                              engine::CallFunc::create([label, text] { label->setString(text); }),
                                                              engine::FadeIn::create(0.2f)));
        }
    }
    // Taken from the visible width at each tick: at a width of 1000 a light moves 140 to the left.
    const float step = static_cast<float>(LIGHT_STEP * engine::Director::shared().getVisibleSize().width);
    for (size_t i = 0; i < _lights.size(); ++i) {
        auto* move = engine::MoveBy::create(0.3f, engine::Vec2(-step, 0));
        if (i != 0) {
            _lights[i]->runAction(move);
            continue;
        }
        // Only the front light carries the callback, so the list is rotated once per tick, after
        // the 0.3 seconds of the move. The ring's next pulse hangs on it too.
        _lights[i]->runAction(engine::Sequence::create(move, engine::CallFunc::create([this] {
            // The leftmost light wraps to the right end; every light takes its new place.
            engine::Node* first = _lights.front();
            // With lights A, B, C at 100, 200, 300 the order becomes B, C, A, and the loop below
            // puts B at 100, C at 200 and A at 300. Setting the recorded places also keeps a
            // difference between the step and the layout's spacing from adding up.
            _lights.erase(_lights.begin());
            _lights.push_back(first);
            if (_searchRing) {
                _searchRing->stopAllActions();
                _searchRing->setScale(0);
                _searchRing->setOpacity(255);
                _searchRing->runAction(ringPulse());
            }
            for (size_t k = 0; k < _lights.size() && k < _lightPositions.size(); ++k) {
                _lights[k]->setPositionX(static_cast<float>(_lightPositions[k]));
            }
        })));
    }
    // The button comes with the second tick; the visibility test keeps its fade from starting
    // again on later ones.
    if (_seconds > 1 && _backButton && !_backButton->isVisible()) {
        fadeInFromZero(_backButton, 0.3f);
    }
    // Strictly greater: with a limit of 30 the search is given up on tick 31. The limit does not
    // apply while the guide runs.
    if (!_tutorial && _seconds > qozuser::UserData::shared()->findingWaitSeconds) {
        __giveUp("FINDING_WARNING_TIMEOUT_FIND_PLAYER");
    }
}

// Ends the search on the screen and leaves the warning with the retry and back buttons. The server
// is told nothing, so a match may still arrive; it is accepted, and its posted work hides the
// warning again. The counter returns to 0 so that a retry gets the full waiting time.
void FindingScene::__giveUp(const char* warningKey) {
    engine::Director::shared().getScheduler()->unschedule(TIMER_KEY, this);
    if (_searchRing) {
        _searchRing->stopAllActions();
        _searchRing->setVisible(false);
    }
    if (_secondsLabel) _secondsLabel->setVisible(false);
    for (auto* light : _lights) light->setVisible(false);
    _seconds = 0;
    // A search given up before the second tick has not shown the button yet, and one given up
    // during the fade would leave it half transparent, so its final state is set outright.
    if (_backButton) {
        _backButton->stopAllActions();
        _backButton->setOpacity(255);
        _backButton->setVisible(true);
    }
    if (_warningText) _warningText->setString(LocalizedString(warningKey));
    if (_warningNode) _warningNode->setVisible(true);
}

// Only asks for the cancellation: the screen is left when a successful CancelResponse arrives.
// Touch is switched off so that further taps do not send the request again.
void FindingScene::__clickedBack() {
    SoundHelper::shared()->play(global::SOUND_CLICK);
    OnlineController::sendRequest(msocket::CancelGameRequest::create(0));
    _backButton->setTouchEnabled(false);
}

// With a login the search starts at once. Otherwise the socket is opened first: its connecting
// event starts the animation, and the request follows when the reconnection answer says that no
// game is running.
void FindingScene::__clickedRetry() {
    if (_warningNode) _warningNode->setVisible(false);
    if (qozuser::UserData::shared()->loggedIn) {
        __startFinding();
        __requestFinding();
    } else {
        msocket::SocketController::shared()->open();
    }
}

void FindingScene::_receiveMsgResponse(engine::Ref* object) {
    BaseScene::_receiveMsgResponse(object);
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    if (!response) {
        return;
    }
    if (auto* match = dynamic_cast<msocket::FindingResponse*>(response)) {
        __excuteFindingResponse(match);
    } else if (auto* rejoin = dynamic_cast<msocket::ReconnectionResponse*>(response)) {
        // The answer to a reconnection decides what becomes of the search: a failure leads home,
        // no running game sends the request, and a running duel is rejoined.
        if (!rejoin->success) {
            __postToMainThread([] { showHome(HOME_AFTER_FAILURE); });
        } else if (rejoin->reconnectKind == msocket::ReconnectionResponse::NO_GAME) {
            // The guide's search is only shown: a reconnection during it must not start a real one.
            if (!_found && !_tutorial) {
                __requestFinding();
            }
        } else if (rejoin->reconnectKind == msocket::ReconnectionResponse::DUEL) {
            // Kept until the posted work is gone, whether it ran or not.
            rejoin->retain();
            // The deleter gives back the reference taken above when the last copy of the posted
            // function is destroyed, so the response outlives this call and is released even if
            // the work is dropped.
            std::shared_ptr<msocket::ReconnectionResponse> held(rejoin, [](msocket::ReconnectionResponse* r) { r->release(); });
            __postToMainThread([held] {
                ScreenRouter::shared().go(screens::ONLINE_PLAY_REJOIN, ScreenTransition::CROSS_FADE, TO_DUEL_FADE, held.get());
            });
        }
    } else if (auto* cancel = dynamic_cast<msocket::CancelResponse*>(response)) {
        if (cancel->success) {
            __postToMainThread([this] {
                // Stopped before the scene change, so that no tick can give up the search or bring
                // back its nodes during the transition.
                engine::Director::shared().getScheduler()->unschedule(TIMER_KEY, this);
                showHome(HOME_AFTER_CANCEL);
            });
        }
    }
}

// Takes matches from the socket and from initFastPlayData alike. A refusal is shown as a failed
// search with its reason; a success is stored at once and revealed in posted work.
void FindingScene::__excuteFindingResponse(msocket::FindingResponse* response) {
    if (!response) {
        return;
    }
    if (!response->success) {
        // The server says why it will not search ("not enough coins", "already in a game"):
        // shown with the retry and back buttons rather than left to look like an empty queue.
        engine::log("FindingScene: the server refused the match: %s", response->message.c_str());
        // Tested on arrival and again in the posted work, because a match may be found between the
        // two.
        if (_found || _tutorial) {
            return;
        }
        const std::string reason = refusalText(response->message);
        __postToMainThread([this, reason] {
            if (!_found) {
                __giveUp("FINDING_WARNING_TIMEOUT_FIND_PLAYER");
                // Written after __giveUp, which sets a warning text of its own and would overwrite
                // the reason.
                if (_warningText) _warningText->setString(reason);
            }
        });
        return;
    }
    // Set here and not in the posted work, so that network events and reconnection answers handled
    // in between already see the match and start no new search.
    _found = true;
    storeMatch(*response);
    // Copied by value, since the response is not retained for the posted work.
    const int questionCount = response->questionCount;
    __postToMainThread([this, questionCount] {
        if (_warningNode) _warningNode->setVisible(false);
        if (_titleText) {
            _titleText->setString(LocalizedString("FINDING_PRE_TITLE_WHEN_FINDED") + std::to_string(questionCount) +
                                  LocalizedString("FINDING_MID_TITLE_WHEN_FINDED"));
        }
        __showFinded();
    });
}

// Timeline from this call: the opponent's card rises for 0.5 seconds, then the info fades in; the
// pot panel appears at 1.0 and the coins start at 1.5. Without the guide the duel follows 4
// seconds after that, at about 5.5. Opponent and stake are read from UserData, so storeMatch must
// have run.
void FindingScene::__showFinded() {
    _found = true;
    SoundHelper::shared()->play(global::SOUND_START);
    auto* scheduler = engine::Director::shared().getScheduler();
    scheduler->unschedule(TIMER_KEY, this);
    std::vector<engine::Node*> fading{_secondsLabel, _searchRing};
    fading.insert(fading.end(), _lights.begin(), _lights.end());
    for (engine::Node* node : fading) {
        if (node) {
            // Stopping the front light also drops its pending callback, which would otherwise
            // reset the ring to full opacity and start another pulse during the reveal.
            node->stopAllActions();
            node->runAction(engine::FadeOut::create(0.2f));
        }
    }
    if (_backButton) {
        _backButton->runAction(engine::Sequence::create(engine::FadeOut::create(0.2f), engine::Hide::create()));
    }
    if (_opponentAvatar) {
        AssetHelper::shared()->redrawAvatar(qozuser::UserData::shared()->opponent, _opponentAvatar);
    }
    if (_opponentFrame) {
        _opponentFrame->setVisible(true);
        const engine::Vec2 at = _opponentFrame->getPosition();
        // The card starts at minus its own height and rises to 5: with a height of 400 it travels
        // from -400 to 5, keeping the layout's x. When it arrives, the player's own card is nudged
        // up by 10 and back, as if struck.
        _opponentFrame->setPosition(at.x, -_opponentFrame->getContentSize().height);
        _opponentFrame->runAction(engine::Sequence::create(
            engine::EaseExponentialIn::create(engine::MoveTo::create(0.5f, engine::Vec2(at.x, 5))),
            engine::CallFunc::create([this] {
                if (_myFrame) {
                    _myFrame->runAction(engine::Sequence::create(
                        engine::EaseElasticOut::create(engine::MoveBy::create(0.1f, engine::Vec2(0, 10))),
                        engine::EaseElasticOut::create(engine::MoveBy::create(0.1f, engine::Vec2(0, -10)))));
                }
                __showPlayerInfo();
            })));
    }
    if (_potPanel) {
        _potPanel->setVisible(true);
        _potPanel->setOpacity(0);
        _potPanel->runAction(engine::Sequence::create(
            engine::DelayTime::create(1.0f), engine::FadeIn::create(0.2f), engine::DelayTime::create(0.3f),
            engine::CallFunc::create([this] {
                // The pairs leave 0.08 seconds apart, the last at 1.52, and a flight takes 1.5
                // seconds, so the last coins land at about 3.0, before NEXT_SCENE_AFTER. The draw
                // is made once per pair: both of its coins twinkle or neither does, with a chance
                // of about 30 percent.
                for (int i = 0; i < COINS_FLOWN; ++i) {
                    const bool twinkle = __draw() < 0.3f;
                    const float delay = static_cast<float>(i * 0.08);
                    __flyLeftCoin(delay, twinkle);
                    __flyRightCoin(delay, twinkle);
                }
                // While the guide is on, the screen does not move on to the duel by itself.
                if (!_tutorial) {
                    engine::Director::shared().getScheduler()->scheduleOnce([this](float dt) { __nextScene(dt); }, this,
                                                                            NEXT_SCENE_AFTER, NEXT_KEY);
                }
            })));
    }
    // Stays hidden until the first coin lands and __startIncreaseCoin shows it; meanwhile its
    // position already serves as the coins' target.
    if (_potLabel) _potLabel->setVisible(false);
}

void FindingScene::__showPlayerInfo() {
    auto* user = qozuser::UserData::shared();
    const std::pair<PlayerInfo*, qozuser::PlayerData*> sides[] = {{&_myInfo, user->me}, {&_opponentInfo, user->opponent}};
    for (const auto& [info, player] : sides) {
        if (info->coinValue) info->coinValue->setString(formatCoin(player->coin));
        if (info->levelValue) info->levelValue->setString(std::to_string(player->level));
        if (info->name) info->name->setString(player->name);
        fadeInFromZero(info->group, 0.5f);
    }
}

void FindingScene::__flyLeftCoin(float delay, bool twinkle) {
    __flyCoin(delay, twinkle, true);
}

void FindingScene::__flyRightCoin(float delay, bool twinkle) {
    __flyCoin(delay, twinkle, false);
}

// Flies one coin from a player's card into the pot; the coin removes itself at the end. Coins are
// children of _potPanel, so start and end must both be in that panel's coordinates.
void FindingScene::__flyCoin(float delay, bool twinkle, bool left) {
    engine::Node* frame = left ? _myFrame : _opponentFrame;
    if (!frame || !_potPanel || !_potLabel || !_myAvatar) {
        return;
    }
    // The avatar's offset in the own card is applied inside either card, so coins leave from the
    // same relative spot on both sides. The way through world space is needed because card and pot
    // panel have different coordinate systems.
    const engine::Vec2 start = _potPanel->convertToNodeSpace(frame->convertToWorldSpace(_myAvatar->getPosition()));
    const engine::Vec2 end = _potLabel->getPosition();
    auto* coin = engine::Sprite::createWithSpriteFrameName(COIN_FRAME);
    if (!coin) {
        return;
    }
    if (engine::Animation* spin = AssetHelper::shared()->getFrameAnimation(COIN_ANIMATION, 6, 0.03f)) {
        coin->runAction(engine::RepeatForever::create(engine::Animate::create(spin)));
    }
    coin->setPosition(start);
    coin->setOpacity(0);
    _potPanel->addChild(coin);
    if (twinkle) {
        coin->setRotation(__draw() * 360.0f);
        coin->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::DelayTime::create(0.09f), engine::CallFunc::create([this, coin] {
                // Every 0.09 seconds the coin jumps to a random angle with a chance of about 70
                // percent, which makes an uneven flicker.
                if (__draw() > 0.3f) coin->setRotation(__draw() * 360.0f);
            }))));
    }
    const float r1 = __draw();
    const float r2 = __draw();
    const float side = left ? -1.0f : 1.0f;
    engine::BezierConfig path;
    path.controlPoint_1 = start;
    // Bends the path outwards, left for the own coins and right for the opponent's. With start
    // (300, 100), an end height of 300 and both draws 0.5, the point is (0, 170) on the left and
    // (600, 230) on the right. The draws spread the coins, which would otherwise follow one line.
    path.controlPoint_2 = engine::Vec2(start.x + side * (230 + 140 * r1), (start.y - end.y) * 0.5f + end.y + side * 60 * r2);
    path.endPosition = end;
    const double tail = 0.3 + 0.2 * static_cast<double>(__draw());
    // A twinkling coin gets its angle from the random jumps above, so it takes the plain curve
    // instead of the one that rotates by itself.
    engine::FiniteTimeAction* flight = twinkle ? static_cast<engine::FiniteTimeAction*>(engine::BezierTo::create(1.5f, path))
                                               : static_cast<engine::FiniteTimeAction*>(AutoRotateBezierTo::create(1.5f, path));
    // Marks the one coin whose landing starts the pot; without this test the count would begin
    // anew with each landing.
    const bool first = left && delay == 0.0f;
    // The waits and fades add up to the flight's 1.5 seconds whatever `tail` is: tail + 0.2 + (1.1
    // - tail) + 0.2. Changing the flight time means changing 1.1 as well, or coins vanish early or
    // linger at the pot.
    auto* fading = engine::Sequence::create(
        engine::DelayTime::create(static_cast<float>(tail)), engine::FadeIn::create(0.2f),
        engine::DelayTime::create(static_cast<float>(1.1 - tail)), engine::FadeOut::create(0.2f), engine::CallFunc::create([this, coin, first] {
            coin->removeFromParent();
            if (first) __startIncreaseCoin();
        }));
    coin->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::Spawn::create(flight, fading)));
}

void FindingScene::__startIncreaseCoin() {
    SoundHelper::shared()->play(global::SOUND_COIN);
    _coinStep = 1;
    _coinSteps = POT_STEPS;
    // The pot is both stakes together, split into eight steps with the fraction cut off: a stake
    // of 100 gives 25 per step, a stake of 50 gives 12 instead of 12.5. The first step is shown
    // here, so the timer begins with the second.
    _coinIncrement = static_cast<int>(static_cast<float>(qozuser::UserData::shared()->stake) * 2 / POT_STEPS);
    if (_potLabel) {
        _potLabel->setVisible(true);
        _potLabel->setOpacity(0);
        _potLabel->setString(textformat::coins(_coinIncrement));
        _potLabel->runAction(engine::FadeIn::create(0.2f));
    }
    engine::Director::shared().getScheduler()->schedule([this](float dt) { __increaseCoinTicked(dt); }, this, 0.2f, false, POT_KEY);
}

void FindingScene::__increaseCoinTicked(float) {
    _coinStep += 1;
    // The timer has no repeat limit of its own: the tick after the eighth step changes nothing and
    // only removes it.
    if (_coinStep > _coinSteps) {
        engine::Director::shared().getScheduler()->unschedule(POT_KEY, this);
        return;
    }
    const int stake = qozuser::UserData::shared()->stake;
    // The last step shows twice the stake instead of a multiple, which makes up for the cut
    // fraction: a stake of 50 counts 12, 24 and so on to 84 and then 100, not 96.
    const int shown = _coinStep == _coinSteps ? 2 * stake : _coinStep * _coinIncrement;
    SoundHelper::shared()->play(global::SOUND_COIN);
    if (_potLabel) {
        _potLabel->setString(textformat::coins(shown));
        auto* label = _potLabel;
        // The label swells to full size and drops back to 0.8, so each step is seen as a beat of
        // 0.1 seconds, inside the 0.2 between ticks.
        _potLabel->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.0f),
                                                      engine::CallFunc::create([label] { label->setScale(0.8f); })));
    }
}

void FindingScene::__nextScene(float) {
    __postToMainThread([] { ScreenRouter::shared().go(screens::ONLINE_PLAY, ScreenTransition::CROSS_FADE, TO_DUEL_FADE); });
}

// Fades the pot and sends the opponent's card back down. The new search starts in the callback
// after the wait and the move, one second in all, so that it does not run while the card is still
// leaving.
void FindingScene::__restartFinding() {
    _seconds = 0;
    for (engine::Node* node : {static_cast<engine::Node*>(_potLabel), _potPanel}) {
        if (node) node->runAction(engine::FadeOut::create(0.2f));
    }
    if (_opponentFrame) {
        const float x = _opponentFrame->getPosition().x;
        _opponentFrame->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f),
            engine::EaseCircleActionOut::create(engine::MoveTo::create(0.5f, engine::Vec2(x, -_opponentFrame->getContentSize().height))),
            engine::CallFunc::create([this] {
                __startFinding();
                __requestFinding();
            })));
    }
}

void FindingScene::_receiveNetworkConnected(engine::Ref* sender) {
    BaseScene::_receiveNetworkConnected(sender);
}

// Not passed on to BaseScene, unlike the connected and reconnected events: this screen shows the
// loss of the connection with its own nodes.
void FindingScene::_receiveNetworkDisconnected(engine::Ref*) {
    __postToMainThread([this] { __onNetworkEvent(global::NETWORK_DISCONNECT); });
}

void FindingScene::_receiveSocketConnecting(engine::Ref*) {
    __postToMainThread([this] { __onNetworkEvent(global::SOCKET_CONNECTING); });
}

void FindingScene::_receiveSocketConnectFailed(engine::Ref*) {
    __postToMainThread([this] { __onNetworkEvent(global::SOCKET_CONNECT_FAIL); });
}

void FindingScene::_receiveSocketReconnected(engine::Ref* sender) {
    BaseScene::_receiveSocketReconnected(sender);
    __postToMainThread([this] { __onNetworkEvent(global::SOCKET_RECONNECT); });
}

void FindingScene::_receiveSocketDisconnected(engine::Ref*) {
    __postToMainThread([this] { __onNetworkEvent(global::SOCKET_DISCONNECT); });
}

// The payloads are the program's own constants, compared by text.
void FindingScene::__onNetworkEvent(const char* payload) {
    // From the match on, the reveal keeps its course and connection events no longer change the
    // nodes.
    if (_found) {
        return;
    }
    const std::string text = payload;
    if (text == global::NETWORK_DISCONNECT) {
        stopAllActions();
    } else if (text == global::SOCKET_CONNECTING) {
        if (_warningNode) _warningNode->setVisible(false);
        // Animation only. The request goes out from _receiveMsgResponse, once the server has
        // answered that no game is running.
        __startFinding();
    } else if (text == global::SOCKET_CONNECT_FAIL) {
        __giveUp("FINDING_WARNING_CONNECT_ERROR");
    } else if (text == global::SOCKET_DISCONNECT) {
        if (_searchRing) _searchRing->setVisible(false);
        if (_secondsLabel) _secondsLabel->setVisible(false);
        for (auto* light : _lights) light->setVisible(false);
        // Offers the retry button again, and SOCKET_RECONNECT can also resume the search without a
        // tap.
        if (_warningNode) _warningNode->setVisible(true);
    } else if (text == global::SOCKET_RECONNECT) {
        __startFinding();
    }
}
