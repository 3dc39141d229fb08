/*
 * Shows a live two-player question match and plays its animations, with the match data held by an
 * OnlineController. The controller's _gameState names what to show next; __updateGameState,
 * holding the controller's lock, hands it to the matching __changeTo method and then marks it
 * handled. Widgets are looked up once in __loadLayout and may be null, so later code tests them
 * before use. The question clock runs on the scheduler, and once it ends a second timer pings a
 * silent server. Taps and chat text travel the other way, from the widgets to the controller.
 */
#include "scenes/OnlinePlayScene.h"

#include <cmath>
#include <cstdio>

#include "GlobalNames.h"
#include "base/ScreenLayout.h"
#include "base/action/LoadingTo.h"
#include "base/action/ScoreAction.h"
#include "base/widget/TintButton.h"
#include "controllers/ChanllengeController.h"
#include "controllers/OnlineController.h"
#include "data/AssetHelper.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "scenes/AnswerButton.h"
#include "scenes/PlayerWrapper.h"
#include "msocket/requests/PingRequest.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"
#include "plugins/GAHelper.h"
#include "base/widget/BaseDialog.h"

namespace {

constexpr char LAYOUT[] = "onlineplay.csb";
// The scheduler finds a timer by this key together with the screen as its target, so schedule,
// isScheduled and unschedule must use the same pair. The clock and the silence watch have
// different keys, so stopping the clock leaves the watch running.
constexpr char TIMER_KEY[] = "OnlinePlayScene::__timerTick";
constexpr char STALL_KEY[] = "OnlinePlayScene::__checkConnection";
// After the clock ran out the server closes the question within a few seconds; silence longer
// than this means the connection may be gone without anyone having noticed (a server that
// vanished sends nothing), so the screen sends a ping, which opens the connection again.
constexpr float STALL_SECONDS = 8.0f;
constexpr char MUSIC_PLAY[] = "play.mp3";
constexpr char STAR_STREAK[] = "star_streak.plist";

constexpr float TIMER_INTERVAL = 1.0f;
constexpr float POINTS_SECONDS = 0.3f;
constexpr float TO_RESULT_FADE = 0.3f;
constexpr uint8_t FILTER_OPACITY = 200;
// The flash opacities are starting values on the 0 to 255 scale, from which __flashRed fades a
// panel out: 180 for the panel in a player's point bar, 100 for the one belonging to the whole
// screen.
constexpr uint8_t BAR_FLASH_OPACITY = 180;
constexpr uint8_t SCREEN_FLASH_OPACITY = 100;
constexpr float SHAKE_DISTANCE = 10.0f;
// The clock label also makes a full turn on ticks that leave this many seconds or fewer, that is
// on 3, 2, 1 and 0.
constexpr int CLOCK_SPIN_FROM = 3;

template <typename T>
T* findBelow(engine::Node* root, const char* name) {
    return root ? engine::ui::Helper::find<T>(root, name) : nullptr;
}

// Makes the node visible but transparent at once, then fades it in after the wait: with 1.1 and
// 0.2 it is fully shown at 1.3 seconds. A null node is ignored, so callers can pass a widget the
// layout lacks. Actions already running on the node are not stopped here; a caller that reuses a
// node has to do that first.
void showFadingIn(engine::Node* node, float wait, float fade) {
    if (!node) {
        return;
    }
    node->setVisible(true);
    node->setOpacity(0);
    node->runAction(engine::Sequence::create(engine::DelayTime::create(wait), engine::FadeIn::create(fade)));
}

}  // namespace

void OnlinePlayScene::showHome(float seconds) {
    ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, seconds);
}

// A failed build is logged, yet the scene is still returned, so the caller gets a scene in both
// cases. The release gives up the reference that came with new, and therefore has to follow
// wrapInScene, which puts the screen into its scene.
engine::Scene* OnlinePlayScene::createScene(OnlineController* controller) {
    auto* screen = new OnlinePlayScene();
    if (!screen->initWithController(controller)) {
        engine::log("OnlinePlayScene: the screen could not be built");
    }
    engine::Scene* scene = wrapInScene(screen, screens::ONLINE_PLAY);
    screen->release();
    return scene;
}

// The layout is loaded before the controller is given the screen, so the widgets are already in
// place when initialize() runs. The result reports the layout alone: a controller is attached even
// when loading failed, and a null controller does not count as a failure.
bool OnlinePlayScene::initWithController(OnlineController* controller) {
    _controller = controller;
    BaseScene::init();
    const bool loaded = __loadLayout();
    if (_controller) {
        _controller->setScene(this);
        _controller->initialize();
    }
    return loaded;
}

OnlinePlayScene::~OnlinePlayScene() {
    // Both timers hold callbacks that capture this screen, so they are taken off the scheduler
    // before anything they use is destroyed.
    engine::Director::shared().getScheduler()->unschedule(TIMER_KEY, this);
    engine::Director::shared().getScheduler()->unschedule(STALL_KEY, this);
    delete _leftPlayer;
    delete _rightPlayer;
    // The controller unschedules its tick and removes its listener here.
    if (_controller) {
        // The back pointer is cleared before the release, because the controller may live on if
        // something else still holds a reference, and it must not point at a destroyed screen.
        _controller->_scene = nullptr;
        _controller->release();
    }
    // Balances the retain made for each answer in __loadLayout. Until this point the raw pointers
    // in _answerButtons stay valid, which the delayed callbacks in the animations count on.
    for (auto* button : _answerButtons) {
        button->release();
    }
}

// Finds the widgets, wires the buttons and sets the looks from before the match starts. It returns
// false only when the main panel cannot be had; a single absent widget leaves a null pointer or a
// shorter button list, and the rest still loads.
bool OnlinePlayScene::__loadLayout() {
    // The wrappers are made ahead of the early return below, because onEnter and the state methods
    // use _leftPlayer and _rightPlayer without a null check, even when the layout failed to load.
    _leftPlayer = new PlayerWrapper();
    _rightPlayer = new PlayerWrapper();
    engine::Node* panel = takeLayoutPanel(this, LAYOUT, "Panel_1", "OnlinePlayScene");
    if (!panel)
        return false;
    const engine::Size visible = engine::Director::shared().getVisibleSize();

    using engine::ui::Helper;
    _titleText = Helper::child<engine::ui::Text>(panel, "Text_6");
    _questionText = Helper::child<engine::ui::Text>(panel, "Text_1");
    _timerBackground = Helper::child<engine::Node>(panel, "time_bg_3");
    _timerLabel =
        _timerBackground ? Helper::child<engine::ui::TextBMFont>(_timerBackground, "BitmapFontLabel_1") : nullptr;
    _backgroundImage = Helper::child<engine::Node>(panel, "bgimagelo");
    _backgroundFilter = Helper::child<engine::Node>(panel, "bgfilterlo");
    _flashPanel = Helper::child<engine::ui::Layout>(panel, "Panel_3");

    // The layout numbers its buttons from 1 while answers count from 0, so Button_3 gets tag 2,
    // and a tap reports that tag as the chosen answer. The tag equals the position in
    // _answerButtons as long as no earlier button was skipped.
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Button_" + std::to_string(i + 1);
        auto* button = Helper::child<engine::ui::Button>(panel, name);
        if (!button) {
            continue;
        }
        TintButton::initExtra(button);
        // The button carries two marks as children, told apart by tag: 0 for this player's choice
        // and 1 for the opponent's. The cast gives null when the child is absent or is no sprite,
        // and AnswerButton is then created with that null.
        auto* myMark = dynamic_cast<engine::Sprite*>(button->getChildByTag(0));
        auto* opponentMark = dynamic_cast<engine::Sprite*>(button->getChildByTag(1));
        if (myMark) {
            myMark->setVisible(false);
        }
        if (opponentMark) {
            opponentMark->setVisible(false);
        }
        auto* answer = AnswerButton::create(button, myMark, opponentMark);
        // _answerButtons holds plain pointers, so the screen keeps its own reference to each
        // answer and gives it back in the destructor.
        answer->retain();
        button->setUserObject(answer);
        button->setTag(i);
        button->addClickEventListener([this](engine::Ref* sender) { __clickedAnswerButton(sender); });
        _answerButtons.push_back(answer);
    }

    // The layout names of one player's widgets. Both sides have the same structure under different
    // names, so one loop can fill both wrappers; the fields must stay in this order, since the
    // table below is initialised by position.
    struct Side {
        PlayerWrapper* wrapper;
        const char* node;
        const char* name;
        const char* icon;
        const char* avatar;
        const char* emoticon;
        const char* bubble;
        const char* bubbleText;
        const char* pointPanel;
        const char* pointLabel;
        const char* barHolder;
        const char* flash;
        const char* bar;
    };
    const Side sides[] = {
        {_leftPlayer, "Node_1", "Text_2", "Sprite_11", "Sprite_10", "leftemotionsp", "Image_1", "Text_3", "Panel_5",
         "BitmapFontLabel_2", "progress_bar_6", "Panel_7", "LoadingBar_1"},
        {_rightPlayer, "Node_2", "Text_4", "Sprite_12", "Sprite_13", "rightemotionsp", "Image_2", "Text_5", "Panel_6",
         "BitmapFontLabel_3", "progress_bar_6_1", "Panel_8", "LoadingBar_1_1"},
    };
    for (const Side& side : sides) {
        PlayerWrapper& w = *side.wrapper;
        w.playerNode = Helper::child<engine::Node>(panel, side.node);
        if (w.playerNode) {
            w.nameLabel = Helper::child<engine::ui::Text>(w.playerNode, side.name);
            w.answeredIcon = Helper::child<engine::Sprite>(w.playerNode, side.icon);
            w.avatar = Helper::child<engine::Node>(w.playerNode, side.avatar);
            // Kept because the start animation moves the node away from its place in the layout.
            // __changeToStartGame flies it back here, and __restoreWhenResume puts it here
            // directly.
            w.homePosition = w.playerNode->getPosition();
        }
        // The emoticon, chat bubble and point panel are looked up under the main panel and not
        // under the player's node, so moving, scaling or shaking that node leaves them where they
        // are.
        w.emoticonSprite = Helper::child<engine::Sprite>(panel, side.emoticon);
        w.chatBubble = Helper::child<engine::Node>(panel, side.bubble);
        if (w.chatBubble) {
            w.chatText = Helper::child<engine::ui::Text>(w.chatBubble, side.bubbleText);
        }
        w.pointPanel = Helper::child<engine::Node>(panel, side.pointPanel);
        if (w.pointPanel) {
            w.pointLabel = Helper::child<engine::ui::TextBMFont>(w.pointPanel, side.pointLabel);
            // The bar and its flash panel sit one level deeper, inside a holder within the point
            // panel. Without the holder both stay unset, while the point label can still be found.
            auto* holder = Helper::child<engine::Node>(w.pointPanel, side.barHolder);
            if (holder) {
                w.flashPanel = Helper::child<engine::ui::Layout>(holder, side.flash);
                w.pointBar = Helper::child<engine::ui::LoadingBar>(holder, side.bar);
            }
        }
    }
    if (_rightPlayer->playerNode) {
        _rightPlayer->thinkingSprite = Helper::child<engine::Sprite>(_rightPlayer->playerNode, "Sprite_9");
    }
    if (_leftPlayer->playerNode) {
        _chatButton = Helper::child<engine::ui::Button>(_leftPlayer->playerNode, "Button_5");
        if (_chatButton) {
            TintButton::initExtra(_chatButton);
            _chatButton->addClickEventListener([this](engine::Ref*) { __openChat(); });
        }
    }

    // Initial looks: everything waits for the start animation.
    if (_flashPanel) {
        _flashPanel->setVisible(false);
    }
    for (PlayerWrapper* w : {_leftPlayer, _rightPlayer}) {
        if (w->pointBar) {
            w->pointBar->setPercent(0);
        }
        if (w->pointLabel) {
            w->pointLabel->setString("0");
        }
        // The sprite and node pointers have different types, so the sprites are cast to give the
        // list a single element type.
        for (engine::Node* node : {w->playerNode, static_cast<engine::Node*>(w->emoticonSprite), w->chatBubble,
                                   w->pointPanel, static_cast<engine::Node*>(w->answeredIcon)}) {
            if (node) {
                node->setVisible(false);
            }
        }
        if (w->flashPanel) {
            w->flashPanel->setVisible(false);
        }
    }
    for (engine::Node* node :
         {_timerBackground, static_cast<engine::Node*>(_titleText), static_cast<engine::Node*>(_questionText)}) {
        if (node) {
            node->setVisible(false);
        }
    }
    for (auto* answer : _answerButtons) {
        answer->getButton()->setVisible(false);
    }
    if (_backgroundFilter) {
        _backgroundFilter->setOpacity(FILTER_OPACITY);
    }
    // The point panels share what the answers leave free beside them.
    if (!_answerButtons.empty()) {
        // Half of the width the answer column leaves over: with a visible width of 1080 and a
        // button 600 wide, each panel gets 240. The height is kept, and doLayout then has the
        // panel's children placed again for the new size.
        const float width = (visible.width - _answerButtons[0]->getButton()->getContentSize().width) * 0.5f;
        for (PlayerWrapper* w : {_leftPlayer, _rightPlayer}) {
            if (w->pointPanel) {
                w->pointPanel->setContentSize(engine::Size(width, w->pointPanel->getContentSize().height));
                engine::ui::Helper::doLayout(w->pointPanel);
            }
        }
    }
    // This animation is started once and repeats while the sprite is hidden; the other methods
    // just switch its visibility. Calling stopAllActions on this sprite would end it for the rest
    // of the match, as nothing starts it again.
    if (auto* think = _rightPlayer->thinkingSprite) {
        engine::Animation* animation = AssetHelper::shared()->getFrameAnimation("think", 4, 0.2f);
        if (animation) {
            think->runAction(engine::RepeatForever::create(
                engine::Sequence::create(engine::Animate::create(animation), engine::DelayTime::create(1.0f))));
        }
        think->setVisible(false);
    }
    return true;
}

// Fills in names and avatars from the shared user data. Both me and opponent are dereferenced for
// the names, so they must be set before this screen is entered.
void OnlinePlayScene::onEnter() {
    BaseScene::onEnter();
    screenhooks::current().logScreen(GAHelper::SCREEN_CHALLENGE);
    auto* user = qozuser::UserData::shared();
    if (_leftPlayer->avatar) {
        AssetHelper::shared()->showAvatar(user->me, _leftPlayer->avatar);
    }
    if (_rightPlayer->avatar) {
        AssetHelper::shared()->showAvatar(user->opponent, _rightPlayer->avatar);
    }
    if (_leftPlayer->nameLabel) {
        _leftPlayer->nameLabel->setString(user->me->name);
    }
    if (_rightPlayer->nameLabel) {
        _rightPlayer->nameLabel->setString(user->opponent->name);
    }
}

void OnlinePlayScene::pauseToBackground() {
    if (_controller) {
        _controller->excuteWhenPause();
    }
}

// The controller is tested inside the posted function, at the time it runs on the main thread, and
// not at the time the socket event arrives.
void OnlinePlayScene::_receiveSocketReconnected(engine::Ref* sender) {
    BaseScene::_receiveSocketReconnected(sender);
    // Socket events come from its threads; the controller is main-thread work.
    postToMainThread([this] {
        if (_controller) {
            _controller->excuteWhenResume();
        }
    });
}

// The controller is told here rather than in onEnter, so what it starts in response begins after
// the scene transition has ended.
void OnlinePlayScene::onEnterTransitionDidFinish() {
    BaseScene::onEnterTransitionDidFinish();
    if (_controller) {
        _controller->excuteWhenTransitionDone();
    }
}

void OnlinePlayScene::onExit() {
    BaseScene::onExit();
}

// Tells the match type from the controller's class. The state methods make the same cast, because
// the players' choices and the right answer are read through ChanllengeController.
bool OnlinePlayScene::__isDuel() const {
    return dynamic_cast<ChanllengeController*>(_controller) != nullptr;
}

// The scheduler itself is the record of whether the clock runs, so there is no separate flag to
// keep in step. The const_cast is needed because the timer was registered with a non-const pointer
// as its target.
bool OnlinePlayScene::isClockRunning() const {
    return engine::Director::shared().getScheduler()->isScheduled(TIMER_KEY, const_cast<OnlinePlayScene*>(this));
}

// Turns the controller's state into one call of a screen method. WAITING and IDLE mean there is
// nothing to show, and a state equal to the last handled one is skipped, so posting ANSWERING
// twice in a row starts the clock once.
void OnlinePlayScene::__updateGameState(float) {
    if (!_controller) {
        return;
    }
    // Held until the method returns, so the state methods called from here read the question,
    // points and answers without a change halfway through. A slow state method keeps other users
    // of the lock waiting.
    auto lock = _controller->lockState();
    const auto state = _controller->_gameState;
    if (state == OnlineController::WAITING || state == OnlineController::IDLE || state == _controller->_handledState) {
        return;
    }
    switch (state) {
        case OnlineController::STARTGAME:
            __changeToStartGame();
            break;
        case OnlineController::SHOWING_QUESTION:
            __changeToShowingQuestion();
            break;
        case OnlineController::ANSWERING:
            __changeToAnswering();
            break;
        case OnlineController::TIMEOUT:
            __changeToTimeout();
            break;
        case OnlineController::ANSWERED:
            __changeToAnswered();
            break;
        case OnlineController::RIGHT:
            __changeToRight();
            break;
        case OnlineController::WRONG:
            __changeToWrong();
            break;
        case OnlineController::OVER_QUESTION_WITH_ANSWERED:
            __changeToOverQuestionWithAnswered();
            break;
        case OnlineController::GAMEOVER:
            __changeToGameOver();
            break;
        default:
            break;
    }
    // The field is read again instead of using the local copy, so if a state method has changed
    // it, the new value is recorded as handled. WAITING then overwrites it, which means a state
    // method cannot queue the next state by writing _gameState.
    _controller->_handledState = _controller->_gameState;
    _controller->_gameState = OnlineController::WAITING;
}

// Brings the screen in by staggered delays that count from the same moment: the players fly in
// from 0.5 to 0.8 seconds, the clock appears from 1.1 to 1.3 and the point panels from 1.2 to 1.5.
void OnlinePlayScene::__changeToStartGame() {
    SoundHelper::shared()->playBackgroundMusic(MUSIC_PLAY);
    if (_backgroundFilter) {
        showFadingIn(_backgroundFilter, 0.2f, 0.7f);
    }
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const float startX[] = {0.0f, visible.width};
    PlayerWrapper* sides[] = {_leftPlayer, _rightPlayer};
    for (int i = 0; i < 2; ++i) {
        engine::Node* node = sides[i]->playerNode;
        if (!node) {
            continue;
        }
        node->setVisible(true);
        // The node starts at scale 0 at the left or right edge, so it is out of sight during the
        // half-second delay, then moves and grows to its home position together.
        node->setScale(0);
        node->setPosition(startX[i], 800);
        node->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f), engine::Spawn::create(engine::MoveTo::create(0.3f, sides[i]->homePosition),
                                                                   engine::ScaleTo::create(0.3f, 1.0f))));
    }
    showFadingIn(_timerBackground, 1.1f, 0.2f);
    showFadingIn(_leftPlayer->pointPanel, 1.2f, 0.3f);
    showFadingIn(_rightPlayer->pointPanel, 1.2f, 0.3f);
}

void OnlinePlayScene::__changeToShowingQuestion() {
    for (PlayerWrapper* w : {_leftPlayer, _rightPlayer}) {
        if (w->answeredIcon) {
            w->answeredIcon->setVisible(false);
        }
    }
    if (_rightPlayer->thinkingSprite) {
        _rightPlayer->thinkingSprite->setVisible(false);
    }
    if (_titleText) {
        char title[256];
        // The localized text is used as a format string, so each translation must hold exactly one
        // integer conversion for the question number. A result longer than 255 bytes is cut off.
        std::snprintf(title, sizeof title, LocalizedString("PLAYING_QUESTION_TITLE").c_str(), _questionNumber.load());
        _titleText->stopAllActions();
        _titleText->setString(title);
        _titleText->setOpacity(0);
        _titleText->setVisible(true);
        _titleText->runAction(engine::Sequence::create(engine::FadeIn::create(0.3f), engine::DelayTime::create(0.5f),
                                                       engine::FadeOut::create(0.2f)));
    }
    const auto& question = _controller->_question;
    if (_questionText) {
        // Stops the delayed fade-out and hide left from the last question, which could otherwise
        // make the new text vanish.
        _questionText->stopAllActions();
        showFadingIn(_questionText, 0.8f, 0.2f);
        _questionText->setString(question.content);
    }
    for (size_t i = 0; i < _answerButtons.size(); ++i) {
        AnswerButton* answer = _answerButtons[i];
        engine::ui::Button* button = answer->getButton();
        answer->reset();
        // Touch goes off after reset(), so that it stays off whatever reset() does, and the
        // answers cannot be tapped while they are still appearing. __changeToAnswering calls
        // reset() again when answering opens.
        button->setTouchEnabled(false);
        button->setVisible(true);
        button->setOpacity(0);
        button->setScale(0.95f);
        // Each answer starts 0.03 seconds after the one before: the first at 1.1 and the fourth at
        // 1.19, after the question text is fully shown.
        const double wait = static_cast<double>(i) * 0.03 + 1.1;
        button->runAction(engine::Sequence::create(
            engine::DelayTime::create(static_cast<float>(wait)),
            engine::Spawn::create(engine::FadeIn::create(0.1f),
                                  engine::EaseBackOut::create(engine::ScaleTo::create(0.1f, 1.0f)))));
        // A question with fewer answers than buttons leaves the remaining titles empty instead of
        // reading past the end of the list.
        button->setTitleText(i < question.answers.size() ? question.answers[i] : std::string());
    }
    _remainingTime = _questionTime;
    __updateQuestionTime();
}

// Opens the answering phase: the clock starts, the buttons are reset after their entrance and the
// opponent is shown thinking. The timer stays scheduled until the time is up, the question closes,
// the game is paused or the screen is destroyed.
void OnlinePlayScene::__changeToAnswering() {
    engine::Director::shared().getScheduler()->schedule([this](float dt) { __timerTick(dt); }, this, TIMER_INTERVAL,
                                                        false, TIMER_KEY);
    for (auto* answer : _answerButtons) {
        answer->reset();
    }
    if (_rightPlayer->thinkingSprite) {
        _rightPlayer->thinkingSprite->setVisible(true);
    }
}

void OnlinePlayScene::__changeToTimeout() {}

// Takes one second off and animates the label. The new number, and the end of the question if
// there is one, come 0.2 seconds later from an action on the label, so stopping the label's
// actions in between would drop them.
void OnlinePlayScene::__timerTick(float) {
    _remainingTime -= 1;
    if (!_timerLabel) {
        return;
    }
    // The label grows for 0.1 seconds and stays large for 0.2, so the number changes at 0.2 while
    // it is at its largest. The actions are gathered in a vector because the turn is added on some
    // ticks and not on others.
    std::vector<engine::FiniteTimeAction*> together{
        engine::Sequence::create(engine::DelayTime::create(0.2f), engine::CallFunc::create([this] {
                                     __updateQuestionTime();
                                     if (_remainingTime <= 0) {
                                         // The clock has to be unscheduled at zero, or the next
                                         // tick would take the time below it. The screen passes no
                                         // verdict on the question here; it locks the answers and
                                         // starts waiting for the server.
                                         engine::Director::shared().getScheduler()->unschedule(TIMER_KEY, this);
                                         __watchForSilence();
                                         if (_rightPlayer->thinkingSprite) {
                                             _rightPlayer->thinkingSprite->setVisible(false);
                                         }
                                         for (auto* answer : _answerButtons) {
                                             answer->lock();
                                         }
                                     }
                                 })),
        engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.2f), engine::DelayTime::create(0.2f),
                                 engine::ScaleTo::create(0.2f, 1.0f)),
    };
    if (_remainingTime <= CLOCK_SPIN_FROM) {
        // A relative turn of 360 degrees brings the label back to the angle it had, so nothing has
        // to be reset before the next tick.
        together.push_back(engine::EaseSineOut::create(engine::RotateBy::create(0.2f, 360.0f)));
    }
    _timerLabel->runAction(engine::Spawn::create(together));
}

// Waits STALL_SECONDS and then pings if the match has not moved on, after which it arms itself
// again. With no word at all, pings go out about 8, 16 and 24 seconds after the clock ran out.
void OnlinePlayScene::__watchForSilence() {
    // The number is copied now, so the callback can tell whether another question has come since.
    // A watch started in question 3 ends quietly once question 4 is up.
    const int question = _questionNumber;
    engine::Director::shared().getScheduler()->scheduleOnce(
        [this, question](float) {
            auto* duel = dynamic_cast<ChanllengeController*>(_controller);
            if (_questionNumber != question || duel == nullptr || duel->isGameOverReceived()) {
                return;
            }
            engine::log("OnlinePlayScene: no word from the server since the clock ran out; checking the connection");
            OnlineController::sendRequest(msocket::PingRequest::create());
            __watchForSilence();
        },
        this, STALL_SECONDS, STALL_KEY);
}

void OnlinePlayScene::__updateQuestionTime() {
    if (_timerLabel) {
        _timerLabel->setString(std::to_string(_remainingTime.load()));
    }
}

void OnlinePlayScene::__clickedAnswerButton(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) {
        return;
    }
    // Must be stored before __changeToAnswered, which uses it to tell the chosen button from the
    // others.
    _selectedAnswer = node->getTag();
    // The answers lock at once: the server's verdict may arrive before the next tick would
    // lock them, and a second tap must not send a second answer.
    __changeToAnswered();
    if (auto* duel = dynamic_cast<ChanllengeController*>(_controller)) {
        duel->excuteClickedAnswerButton(_selectedAnswer);
    }
}

// The chosen button just loses its touch, while the others go through lock(): with answer 2
// chosen, buttons 0, 1 and 3 are locked. It runs straight from the tap and also for the ANSWERED
// state, and both rely on _selectedAnswer.
void OnlinePlayScene::__changeToAnswered() {
    for (size_t i = 0; i < _answerButtons.size(); ++i) {
        if (static_cast<int>(i) == _selectedAnswer) {
            _answerButtons[i]->getButton()->setTouchEnabled(false);
        } else {
            _answerButtons[i]->lock();
        }
    }
}

// Animates a player's label and bar to the given score. The label drops the fraction and the bar
// takes a percentage of the match maximum: 150 points out of 600 fill it to 25. A maximum of 0
// gives an empty bar instead of a division by zero.
void OnlinePlayScene::__showPoints(PlayerWrapper* player, float points, float seconds) {
    const float max = qozuser::UserData::shared()->matchMaxPoints;
    if (player->pointLabel) {
        player->pointLabel->runAction(ScoreAction::create(seconds, static_cast<int>(points)));
    }
    if (player->pointBar) {
        player->pointBar->runAction(LoadingTo::create(seconds, max > 0 ? points / max * 100.0f : 0.0f));
    }
}

// Celebrates this player's right answer. The sound plays in any case; the stars and marks need a
// valid choice from a ChanllengeController, so a choice outside 0 to 3, or beyond the buttons
// found, ends the method early.
void OnlinePlayScene::__animateRight() {
    SoundHelper::shared()->play(global::SOUND_USER_CORRECT);
    auto* duel = dynamic_cast<ChanllengeController*>(_controller);
    if (!duel) {
        return;
    }
    const int choice = duel->getMyChoice();
    if (choice < 0 || choice > 3 || choice >= static_cast<int>(_answerButtons.size())) {
        return;
    }
    AnswerButton* answer = _answerButtons[choice];
    engine::ui::Button* button = answer->getButton();
    if (auto* stars = engine::ParticleSystemQuad::create(STAR_STREAK)) {
        const engine::Size size = button->getContentSize();
        stars->setAutoRemoveOnFinish(true);
        stars->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        // The stars are a child of the button, so the position is in the button's own coordinates.
        // They start 20 units inside its right edge and travel one full width to the left, then
        // remove themselves when the effect finishes.
        stars->setPosition(size.width - 20, size.height * 0.5f);
        button->addChild(stars);
        stars->runAction(
            engine::EaseCircleActionOut::create(engine::MoveBy::create(0.5f, engine::Vec2(-size.width, 0))));
    }
    answer->showRight();
    answer->showLeftSprite(true);
}

// Shows this player's own verdict before the question closes. The opponent's side is updated
// separately, in __changeAnswerStateForRightPlayer.
void OnlinePlayScene::__changeToRight() {
    __animateRight();
    _leftPlayer->answered(true);
    __showPoints(_leftPlayer, _controller->_myPoint, POINTS_SECONDS);
}

// Moves the node 10 units along y and back by the same amount. Both moves are relative and cancel
// out, so a node at rest ends where it began and its position need not be saved. With no delay the
// shake runs directly, without a wait in front.
void OnlinePlayScene::__shake(engine::Node* node, float delay) {
    if (!node) {
        return;
    }
    auto* shake = engine::Sequence::create(
        engine::EaseElasticInOut::create(engine::MoveBy::create(0.06f, engine::Vec2(0, SHAKE_DISTANCE))),
        engine::MoveBy::create(0.02f, engine::Vec2(0, -SHAKE_DISTANCE)));
    node->runAction(
        delay > 0 ? static_cast<engine::Action*>(engine::Sequence::create(engine::DelayTime::create(delay), shake))
                  : static_cast<engine::Action*>(shake));
}

void OnlinePlayScene::__flashRed(engine::ui::Layout* panel, uint8_t opacity, float seconds) {
    if (!panel) {
        return;
    }
    // An earlier flash may still be running, and its final Hide would cut the new one short, so it
    // is stopped first.
    panel->stopAllActions();
    panel->setVisible(true);
    panel->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
    panel->setBackGroundColor(engine::Color3B::RED);
    // The background colour itself is fully opaque, so the strength of the flash is set by the
    // node's opacity alone, which is also what the fade lowers.
    panel->setBackGroundColorOpacity(255);
    panel->setOpacity(opacity);
    panel->runAction(
        engine::Sequence::create(engine::EaseBackIn::create(engine::FadeOut::create(seconds)), engine::Hide::create()));
}

void OnlinePlayScene::__animateWrong() {
    SoundHelper::shared()->play(global::SOUND_USER_WRONG);
    // The parent is shaken when there is one, so that whatever else it holds moves along; a screen
    // without a parent shakes itself. The player's node follows 0.2 seconds later.
    __shake(getParent() ? getParent() : this, 0);
    __shake(_leftPlayer->playerNode, 0.2f);
    _leftPlayer->answered(false);
    __flashRed(_leftPlayer->flashPanel, BAR_FLASH_OPACITY, 1.0f);
    __flashRed(_flashPanel, SCREEN_FLASH_OPACITY, 0.6f);
}

void OnlinePlayScene::__changeToWrong() {
    SoundHelper::shared()->vibrateSmall();
    if (auto* duel = dynamic_cast<ChanllengeController*>(_controller)) {
        const int choice = duel->getMyChoice();
        // Without a valid choice there is no button to mark, but the vibration, sound, shake and
        // red flash still take place.
        if (choice >= 0 && choice <= 3 && choice < static_cast<int>(_answerButtons.size())) {
            _answerButtons[choice]->showWrong();
            _answerButtons[choice]->showLeftSprite(false);
        }
    }
    __animateWrong();
}

// Shows the opponent's verdict as soon as it is known, while this player may still be thinking. It
// is not one of the states handled in __updateGameState, so it takes the controller's lock itself.
// The score is animated only for a right answer; a wrong one brings a shake and a flash instead.
void OnlinePlayScene::__changeAnswerStateForRightPlayer(bool right) {
    if (!_controller) {
        return;
    }
    auto lock = _controller->lockState();
    if (_rightPlayer->thinkingSprite) {
        _rightPlayer->thinkingSprite->setVisible(false);
    }
    _rightPlayer->answered(right);
    if (right) {
        __showPoints(_rightPlayer, _controller->_opponentPoint, POINTS_SECONDS);
    } else {
        __shake(_rightPlayer->playerNode, 0.2f);
        __flashRed(_rightPlayer->flashPanel, BAR_FLASH_OPACITY, 1.0f);
    }
}

// Closes the question: stops the clock, settles both scores and reveals who chose what, after
// which the answers and the text fade away. The clock may still be running here, since a question
// can end before its time is up.
void OnlinePlayScene::__changeToOverQuestionWithAnswered() {
    engine::Director::shared().getScheduler()->unschedule(TIMER_KEY, this);
    for (auto* answer : _answerButtons) {
        answer->lock();
    }
    if (_rightPlayer->thinkingSprite) {
        _rightPlayer->thinkingSprite->setVisible(false);
    }
    auto* duel = dynamic_cast<ChanllengeController*>(_controller);
    if (!duel) {
        return;
    }
    __showPoints(_leftPlayer, _controller->_myPoint, POINTS_SECONDS);
    __showPoints(_rightPlayer, _controller->_opponentPoint, POINTS_SECONDS);
    const int rightAnswer = duel->getRightAnswer();
    const int myChoice = duel->getMyChoice();
    const int opponentChoice = duel->getOpponentChoice();
    const bool myRight = rightAnswer == myChoice;
    const bool opponentRight = rightAnswer == opponentChoice;
    // Without an earlier answer recorded in _myAnswered, the right or wrong animation is played
    // now; otherwise it is left out, so that it does not play a second time.
    if (!_controller->_myAnswered) {
        if (myRight) {
            __animateRight();
        } else {
            __animateWrong();
        }
    }
    _leftPlayer->answered(myRight);
    _rightPlayer->answered(opponentRight);
    // Turns a choice into its button, or null when the number is outside 0 to 3 or beyond the
    // buttons found. A choice of -1 therefore gives no button, and the code below skips its marks.
    auto button = [this](int index) -> AnswerButton* {
        return index >= 0 && index <= 3 && index < static_cast<int>(_answerButtons.size()) ? _answerButtons[index]
                                                                                           : nullptr;
    };
    AnswerButton* mine = button(myChoice);
    AnswerButton* theirs = button(opponentChoice);
    AnswerButton* right = button(rightAnswer);
    if (mine) {
        mine->showLeftSprite(myRight);
    }
    if (theirs) {
        theirs->showRightSprite(opponentRight);
    }
    // Both players picked the same right button, so there is nothing to compare: the other buttons
    // fade within 0.2 seconds and the right one leaves after 2.5.
    if (myRight && opponentRight) {
        for (auto* answer : _answerButtons) {
            engine::ui::Button* b = answer->getButton();
            b->stopAllActions();
            if (answer == right) {
                answer->showRight();
                b->runAction(engine::Sequence::create(engine::FadeIn::create(0.2f), engine::DelayTime::create(2.0f),
                                                      engine::FadeOut::create(0.3f), engine::Hide::create()));
            } else {
                b->runAction(engine::Sequence::create(engine::FadeOut::create(0.2f), engine::Hide::create()));
            }
        }
    } else {
        // The choices are marked at once and the right answer is pointed out a second later. With
        // right answer 2, my choice 2 and the opponent's 0, button 0 turns wrong and leaves after
        // 1.3 seconds, buttons 1 and 3 leave after 1.2, and button 2 stays until 3.0.
        if (theirs) {
            opponentRight ? theirs->showRight() : theirs->showWrong();
        }
        if (mine) {
            myRight ? mine->showRight() : mine->showWrong();
        }
        for (auto* answer : _answerButtons) {
            engine::ui::Button* b = answer->getButton();
            if (answer == right) {
                continue;
            }
            // Ends whatever entrance or earlier fade is still running, so that two actions do not
            // set the opacity of the same button. The right button is skipped by this loop and
            // gets the same treatment below.
            b->stopAllActions();
            if (answer == mine || answer == theirs) {
                b->runAction(engine::Sequence::create(engine::FadeIn::create(0.1f), engine::DelayTime::create(1.0f),
                                                      engine::FadeOut::create(0.2f), engine::Hide::create()));
            } else {
                b->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f), engine::FadeOut::create(0.2f),
                                                      engine::Hide::create()));
            }
        }
        if (right) {
            right->getButton()->stopAllActions();
            // The one-second wait lets the chosen answers be seen first. If a player chose this
            // button it is already marked as right, and the call repeats that; if nobody did, this
            // is where the right answer is first revealed.
            right->getButton()->runAction(engine::Sequence::create(
                engine::DelayTime::create(1.0f), engine::CallFunc::create([right] { right->showRight(); }),
                engine::FadeIn::create(0.2f), engine::DelayTime::create(1.5f), engine::FadeOut::create(0.3f),
                engine::Hide::create()));
        }
    }
    if (_questionText) {
        _questionText->stopAllActions();
        // The text is gone after 1.5 seconds, ahead of the right answer. It ends hidden, and
        // __changeToShowingQuestion makes it visible again through showFadingIn.
        _questionText->runAction(engine::Sequence::create(engine::DelayTime::create(1.2f),
                                                          engine::FadeOut::create(0.3f), engine::Hide::create()));
    }
}

void OnlinePlayScene::__changeToGameOver() {
    ScreenRouter& router = ScreenRouter::shared();
    // When the router does not accept the result screen, the player is taken home with the same
    // fade, so the match does not stay on screen after its end.
    if (!router.go(screens::ONLINE_RESULT, ScreenTransition::CROSS_FADE, TO_RESULT_FADE)) {
        router.go(screens::HOME, ScreenTransition::CROSS_FADE, TO_RESULT_FADE);
    }
    _controller->changeGameState(OnlineController::NONE);
}

// Rebuilds the middle of a question without replaying its entrance: running actions are stopped
// and the widgets get their final values from the controller. The order matters, because an action
// still running would overwrite a value set before it was stopped. The lock is taken here, as the
// question, points and answered flags are read together.
void OnlinePlayScene::__restoreWhenResume() {
    if (!_controller) {
        return;
    }
    auto lock = _controller->lockState();
    if (_backgroundFilter) {
        _backgroundFilter->setVisible(true);
        _backgroundFilter->stopAllActions();
        _backgroundFilter->setOpacity(255);
    }
    for (PlayerWrapper* w : {_leftPlayer, _rightPlayer}) {
        if (w->playerNode) {
            w->playerNode->setVisible(true);
            w->playerNode->stopAllActions();
            w->playerNode->setScale(1.0f);
            w->playerNode->setPosition(w->homePosition);
        }
        if (w->pointPanel) {
            w->pointPanel->stopAllActions();
            w->pointPanel->setOpacity(255);
            w->pointPanel->setVisible(true);
        }
    }
    if (_timerBackground) {
        _timerBackground->setVisible(true);
        _timerBackground->stopAllActions();
        _timerBackground->setOpacity(255);
    }
    if (_titleText) {
        // The title belongs to the entrance, so it is hidden here and not brought to an end state
        // like the others.
        _titleText->stopAllActions();
        _titleText->setVisible(false);
    }
    const auto& question = _controller->_question;
    if (_questionText) {
        _questionText->stopAllActions();
        _questionText->setVisible(true);
        _questionText->setOpacity(255);
        _questionText->setString(question.content);
    }
    const float max = qozuser::UserData::shared()->matchMaxPoints;
    const float points[] = {_controller->_myPoint, _controller->_opponentPoint};
    PlayerWrapper* sides[] = {_leftPlayer, _rightPlayer};
    for (int i = 0; i < 2; ++i) {
        if (sides[i]->pointLabel) {
            sides[i]->pointLabel->stopAllActions();
            char text[32];
            // The format leaves out trailing zeros, so 12 points show as "12" and 12.5 as "12.5".
            std::snprintf(text, sizeof text, "%g", points[i]);
            sides[i]->pointLabel->setString(text);
        }
        if (sides[i]->pointBar) {
            sides[i]->pointBar->stopAllActions();
            sides[i]->pointBar->setPercent(max > 0 ? points[i] / max * 100.0f : 0.0f);
        }
    }
    for (size_t i = 0; i < _answerButtons.size(); ++i) {
        AnswerButton* answer = _answerButtons[i];
        answer->getButton()->stopAllActions();
        answer->getButton()->setVisible(true);
        answer->getButton()->setScale(1.0f);
        // An answer already given must stay final across a pause, so the buttons come back locked;
        // otherwise they are reset for answering.
        if (_controller->_myAnswered) {
            answer->lock();
        } else {
            answer->reset();
        }
        answer->getButton()->setTitleText(i < question.answers.size() ? question.answers[i] : std::string());
    }
    if (!_controller->_opponentAnswered && _rightPlayer->thinkingSprite) {
        _rightPlayer->thinkingSprite->setVisible(true);
    }
    // The clock goes on from the current _remainingTime, not from the full question time. The
    // number is written at once, since the first tick comes later.
    __updateQuestionTime();
    engine::Director::shared().getScheduler()->schedule([this](float dt) { __timerTick(dt); }, this, TIMER_INTERVAL,
                                                        false, TIMER_KEY);
}

// Stops the ticking but leaves _remainingTime as it is. __restoreWhenResume schedules the clock
// again under the same key.
void OnlinePlayScene::__clearWhenPause() {
    if (_rightPlayer->thinkingSprite) {
        _rightPlayer->thinkingSprite->setVisible(false);
    }
    engine::Director::shared().getScheduler()->unschedule(TIMER_KEY, this);
}

// Shows the ready text and then asks the controller for the first question. The steps add up to
// 2.2 seconds: a wait of 1.5, the shrink of 0.5 with the fade-in inside it, and a fade-out of 0.2.
// The request is the last step of the title's own sequence, so stopping the title's actions
// earlier would drop it.
void OnlinePlayScene::__reallyStartGame() {
    if (!_titleText) {
        return;
    }
    // Dividing by the asset scale cancels it out for the title: at a scale of 2 the text shrinks
    // from 1.0 to 0.5. A scale of zero or below is replaced by 1 to keep the division valid.
    const float scale = AssetHelper::shared()->getScale() > 0 ? AssetHelper::shared()->getScale() : 1.0f;
    _titleText->setString(LocalizedString("PLAYING_READY"));
    _titleText->setScale(2.0f / scale);
    _titleText->setOpacity(0);
    _titleText->setVisible(true);
    _titleText->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.5f),
        engine::Spawn::create(engine::FadeIn::create(0.3f),
                              engine::EaseCircleActionIn::create(engine::ScaleTo::create(0.5f, 1.0f / scale))),
        engine::FadeOut::create(0.2f), engine::CallFunc::create([this] {
            if (_controller) {
                _controller->excuteShowQuestion();
            }
        })));
}

// Fills and empties both bars over and over, with the labels counting along, until
// __stopAnimatingPointBar ends it. The right side waits 0.2 seconds in every cycle, so its cycle
// lasts 1.2 seconds against 1.0 on the left and the two sides drift apart.
void OnlinePlayScene::__animatePointBar() {
    const int max = qozuser::UserData::shared()->pointBarMax;
    PlayerWrapper* sides[] = {_leftPlayer, _rightPlayer};
    for (int i = 0; i < 2; ++i) {
        const float wait = i == 0 ? 0.0f : 0.2f;
        if (sides[i]->pointBar) {
            sides[i]->pointBar->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::DelayTime::create(wait), LoadingTo::create(0.5f, 100.0f), LoadingTo::create(0.5f, 0.0f))));
        }
        if (sides[i]->pointLabel) {
            // A count cannot be copied, so each cycle starts fresh counts.
            auto* label = sides[i]->pointLabel;
            // The sequence started by the callback takes 0.5 seconds up and 0.5 down, which is why
            // the loop waits 1.0 second after it. A shorter wait would let two counts run on the
            // same label.
            label->runAction(engine::RepeatForever::create(
                engine::Sequence::create(engine::DelayTime::create(wait), engine::CallFunc::create([label, max] {
                                             label->runAction(engine::Sequence::create(ScoreAction::create(0.5f, max),
                                                                                       ScoreAction::create(0.5f, 0)));
                                         }),
                                         engine::DelayTime::create(1.0f))));
        }
    }
}

void OnlinePlayScene::__stopAnimatingPointBar() {
    for (PlayerWrapper* w : {_leftPlayer, _rightPlayer}) {
        if (w->pointBar) {
            w->pointBar->stopAllActions();
            w->pointBar->runAction(LoadingTo::create(0.2f, 0.0f));
        }
        if (w->pointLabel) {
            // Ends both the endless loop and the count it last started, since the two run on the
            // same label. Only then is the label counted down to 0, as the stop would remove that
            // action too.
            w->pointLabel->stopAllActions();
            w->pointLabel->runAction(ScoreAction::create(0.2f, 0));
        }
    }
}

// Opens the chat dialog and passes the entered text on to the controller. The callback captures
// this screen, and the dialog goes into the screen's own dialog layer; if the router returns no
// dialog, nothing is shown.
void OnlinePlayScene::__openChat() {
    DialogArguments arguments;
    arguments.owner = this;
    arguments.onText = [this](const std::string& text) {
        if (_controller) {
            _controller->excuteChat(text);
        }
    };
    if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::CHAT, arguments)) {
        dialog->show(getDialogLayer());
    }
}
