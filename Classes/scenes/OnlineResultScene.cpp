/*
 * Shows how a duel ended and handles what comes next: a rematch, another opponent, the way home or
 * a shared screenshot. __build wires the nodes once and hides those that appear later, onEnter
 * fills them from the shared UserData and starts listening for server responses, and
 * onEnterTransitionDidFinish runs the timed entry that can end in the coin flight. The rematch is
 * settled by the server: the button sends a request, and __receiveMsgResponse posts the reaction
 * to the main thread. _leaving is set by the first way out of the screen and blocks the others.
 */
#include "scenes/OnlineResultScene.h"

#include <algorithm>
#include <cstdio>

#include "GlobalNames.h"
#include "base/widget/TextFormat.h"
#include "base/MainThreadHold.h"
#include "base/widget/BWButton.h"
#include "base/widget/BaseDialog.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/TintButton.h"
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
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/ReadyRequest.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/ReadyResponse.h"
#include "plugins/GAHelper.h"
#include "scenes/PlayerWrapper.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

namespace {

constexpr float HOME_SLIDE = 0.3f;
constexpr float FINDING_SLIDE = 0.5f;
constexpr float REMATCH_FADE = 0.3f;
constexpr Color4B STATUS_OUTLINE(139, 105, 20, 255);
constexpr int STATUS_OUTLINE_WIDTH = 3;
// The most characters of the opponent's name in a status message.
constexpr size_t STATUS_NAME_CHARS = 16;
constexpr char COIN_FRAME[] = "coin_r_01.png";
constexpr char COIN_ANIMATION[] = "coin_r_0";

// The node's width as drawn.
float drawnWidth(Node* node) {
    // Takes in the node's own scale: 100 wide at scale 0.5 gives 50. A missing node counts as 0,
    // so the reward layout can add up widths without testing each piece.
    return node != nullptr ? node->getContentSize().width * node->getScaleX() : 0.f;
}

void fadeInAfter(Node* node, float wait, float fade) {
    if (node == nullptr)
        return;
    // The node is visible from the first moment but at opacity 0, so code that asks isVisible()
    // during the wait gets true.
    node->setVisible(true);
    node->setOpacity(0);
    node->runAction(Sequence::create(DelayTime::create(wait), FadeIn::create(fade)));
}

// A button that fades in takes touches only once it can be seen.
void fadeInButtonAfter(ui::Button* button, float wait, float fade) {
    if (button == nullptr)
        return;
    // Opacity 0 does not stop a visible button from taking touches, so touch is switched off
    // separately. The second sequence runs beside the fade, and its delay of wait + fade makes
    // both end together.
    button->setTouchEnabled(false);
    fadeInAfter(button, wait, fade);
    button->runAction(Sequence::create(DelayTime::create(wait + fade),
                                       CallFunc::create([button] { button->setTouchEnabled(true); })));
}

// A message about the opponent: a long name is cut so that the message itself stays readable.
std::string withName(const char* key, const std::string& name) {
    char text[512];
    // The localized text is itself the format and receives one string, so a translation may hold
    // one %s and no other placeholder. Results longer than 511 bytes are cut to fit.
    std::snprintf(text, sizeof text, LocalizedString(key).c_str(), textformat::shortName(name, STATUS_NAME_CHARS).c_str());
    return text;
}

}  // namespace

Scene* OnlineResultScene::createScene() {
    auto* layer = new OnlineResultScene();
    if (!layer->__build())
        log("OnlineResultScene: the screen could not be built");
    Scene* scene = Scene::create();
    scene->setName(screens::ONLINE_RESULT);
    scene->addChild(layer);
    // The new layer starts with one reference and addChild takes a second. Releasing the first
    // leaves the scene as its owner.
    layer->release();
    return scene;
}

// Compares coin changes, not points: 50 against -50 is a win, -50 against 50 a loss, and equal
// changes are a draw.
OnlineResultScene::Outcome OnlineResultScene::outcomeOf(long mine, long theirs) {
    if (theirs < mine)
        return Outcome::WIN;
    if (theirs > mine)
        return Outcome::LOSE;
    return Outcome::DRAW;
}

std::string OnlineResultScene::coinText(long change) {
    // A gain gets its plus sign here; zero and losses go to the formatter as they are.
    return change > 0 ? "+" + textformat::coins(change) : textformat::coins(change);
}

const char* OnlineResultScene::bannerFrame(Outcome outcome, int languageId) {
    // Language id 1 picks the Vietnamese pictures and any other id the English ones, so (WIN, 1)
    // gives "win_vn.png" and (DRAW, 2) gives "draw.png". DRAW leaves the switch and is answered by
    // the last return, which also gives the function a value after the switch.
    const bool vietnamese = languageId == 1;
    switch (outcome) {
        case Outcome::WIN:
            return vietnamese ? "win_vn.png" : "win_en.png";
        case Outcome::LOSE:
            return vietnamese ? "lose_vn.png" : "lose_en.png";
        case Outcome::DRAW:
            break;
    }
    return vietnamese ? "hoa.png" : "draw.png";
}

OnlineResultScene::~OnlineResultScene() {
    // Pays back the retain in __build. The pointer is still null when __build returned early.
    if (_responseListener != nullptr)
        _responseListener->release();
}

bool OnlineResultScene::__build() {
    if (!Layer::init())
        return false;
    // Later code uses both wrappers without a test; what may be null is the nodes inside them.
    _leftPlayer = std::make_unique<PlayerWrapper>();
    _rightPlayer = std::make_unique<PlayerWrapper>();
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    if (root == nullptr)
        return false;
    const Size visible = Director::shared().getVisibleSize();
    // The root takes the visible size and is laid out before any node is read, because the
    // players' home positions below are taken from the finished layout.
    root->setContentSize(visible);
    ui::Helper::doLayout(root);
    addChild(root);
    _panel = ui::Helper::child<Node>(root, "Panel_1");
    if (_panel == nullptr)
        return false;
    _dialogLayer = Node::create();
    _dialogLayer->setName("dialogLayer");
    // A child of the layer rather than of the panel, at a high z order, so that dialogs are drawn
    // over the whole screen.
    addChild(_dialogLayer, 999);

    using ui::Helper;
    _appName = Helper::child<Node>(_panel, "appnametxt");
    if (_appName != nullptr)
        _appName->setPositionX(visible.width * 0.5f);
    _leftPlayerPanel = Helper::find<Node>(_panel, "leftplayer");
    _rightPlayerPanel = Helper::find<Node>(_panel, "rightplayer");
    _resultSprite = Helper::child<Sprite>(_panel, "resultsprite");
    _statusText = Helper::find<ui::Text>(_panel, "Text_1");
    _blockedText = Helper::find<ui::Text>(_panel, "Text_2");
    // The warning's words are the layout's unless the language has its own.
    const std::string blocked = LocalizedString("ONLINE_RESULT_TEXT_BLOCKED");
    // Getting the key itself back is treated as "no translation", and the layout's own words are
    // then left alone.
    if (_blockedText != nullptr && blocked != "ONLINE_RESULT_TEXT_BLOCKED")
        _blockedText->setString(blocked);
    for (ui::Text* text : {_statusText, _blockedText})
        if (text != nullptr)
            text->enableOutline(STATUS_OUTLINE, STATUS_OUTLINE_WIDTH);
    // One row per button. `field` points at the member to fill, so the loop stores the lookup
    // result even when it is null, and later code can test the member. A new button of this kind
    // needs just a row and a handler.
    struct Wired {
        ui::Button** field;
        const char* name;
        const char* title;
        void (OnlineResultScene::*clicked)();
    };
    const Wired buttons[] = {
        {&_backButton, "backbtn", "COMMON_BUTTON_BACK_LOWER", &OnlineResultScene::__clickedBack},
        {&_continueButton, "continue", "ONLINE_RESULT_BUTTON_CONTINUE", &OnlineResultScene::__clickedContinue},
        {&_findOtherButton, "findotherbtn", "ONLINE_RESULT_BUTTON_FIND_OTHER", &OnlineResultScene::__clickedFindOther},
        {&_shareButton, "sharebtn", "ONLINE_RESULT_BUTTON_SHARE", &OnlineResultScene::__clickedShare},
    };
    for (const Wired& wired : buttons) {
        ui::Button* button = Helper::find<ui::Button>(_panel, wired.name);
        *wired.field = button;
        if (button == nullptr)
            continue;
        BWButton::initExtra(button);
        button->setTitleText(LocalizedString(wired.title));
        button->setVisible(false);
        // Copied out of the row because the table is local to __build and is gone by the time a
        // tap calls the listener.
        const auto clicked = wired.clicked;
        button->addClickEventListener([this, clicked](Ref*) { (this->*clicked)(); });
    }
    _chatButton = Helper::find<ui::Button>(_panel, "button");
    // This button is not hidden like the four above, so chat does not wait for the entry
    // animation.
    if (_chatButton != nullptr) {
        TintButton::initExtra(_chatButton);
        _chatButton->addClickEventListener([this](Ref*) { __openChat(); });
    }
    _rewardHolder = Helper::find<Node>(_panel, "rewardholder");
    _coinTitle = Helper::find<ui::Text>(_panel, "cointitle");
    _coinComma = Helper::find<ui::Text>(_panel, "coincomma");
    _coinValue = Helper::find<ui::Text>(_panel, "coinvalue");
    _expTitle = Helper::find<ui::Text>(_panel, "exptitle");
    _expComma = Helper::find<ui::Text>(_panel, "expcomma");
    _expValue = Helper::find<ui::Text>(_panel, "expvalue");
    // The icons are looked up inside the holder. Without it they stay null and count as zero width
    // in __layoutRewards.
    if (_rewardHolder != nullptr) {
        _coinIcon = Helper::child<Node>(_rewardHolder, "coinicon");
        _expIcon = Helper::child<Node>(_rewardHolder, "expicon");
    }
    if (_coinTitle != nullptr)
        _coinTitle->setString(LocalizedString("ONLINE_RESULT_LABEL_COIN"));
    if (_expTitle != nullptr)
        _expTitle->setString(LocalizedString("ONLINE_RESULT_LABEL_EXP"));
    _waitText = Helper::find<ui::Text>(_panel, "continuewaittxt");
    _shareInfo = Helper::child<Node>(_panel, "shareinfolo");
    if (_shareInfo != nullptr)
        if (auto* info = Helper::find<ui::Text>(_shareInfo, "Text_4_0"))
            info->setString(LocalizedString("FACEBOOK_SHARE_RESULT_WIN_INFO"));

    struct Side {
        PlayerWrapper* wrapper;
        Node* panel;
        const char* name;
        const char* bubble;
        const char* bubbleText;
        const char* emoticon;
        const char* avatar;
    };
    // The two rows differ in wrapper, panel and node names, so both sides go through the same
    // code. Name and avatar are searched in the player's own panel, the bubble and the emoticon in
    // the whole screen panel.
    const Side sides[] = {
        {_leftPlayer.get(), _leftPlayerPanel, "name_1", "leftchatholder", "contentchat_1", "leftemotionsp",
         "leftavatarsp"},
        {_rightPlayer.get(), _rightPlayerPanel, "name_2", "rightchatholder", "contentchat_2", "rightemotionsp",
         "rightavatarsp"},
    };
    for (const Side& side : sides) {
        PlayerWrapper& w = *side.wrapper;
        w.playerNode = side.panel;
        if (side.panel != nullptr) {
            w.nameLabel = Helper::find<ui::Text>(side.panel, side.name);
            w.avatar = Helper::child<Node>(side.panel, side.avatar);
            // Read before onEnterTransitionDidFinish shifts the panels, so this is the place from
            // the layout and not the one after the shift.
            w.homePosition = side.panel->getPosition();
        }
        w.chatBubble = Helper::find<Node>(_panel, side.bubble);
        w.chatText = Helper::find<ui::Text>(_panel, side.bubbleText);
        w.emoticonSprite = Helper::child<Sprite>(_panel, side.emoticon);
    }
    // These start hidden, and whichever step needs one shows it. The casts give the braced list a
    // single element type, which the loop requires.
    for (Node* node :
         {_appName, _shareInfo, _rewardHolder, static_cast<Node*>(_resultSprite), static_cast<Node*>(_statusText),
          static_cast<Node*>(_blockedText), static_cast<Node*>(_waitText), _leftPlayer->chatBubble,
          _rightPlayer->chatBubble, static_cast<Node*>(_leftPlayer->emoticonSprite),
          static_cast<Node*>(_rightPlayer->emoticonSprite)})
        if (node != nullptr)
            node->setVisible(false);

    // Created here but registered in onEnter and removed in onExit. The retain below keeps it
    // alive while the dispatcher does not hold it.
    _responseListener = EventListenerCustom::create(global::EVENT_RESPONSE, [this](EventCustom* event) {
        // The user data is an untyped pointer, so the sender must have passed a Ref*. The concrete
        // response type is found later with dynamic_cast.
        __receiveMsgResponse(static_cast<Ref*>(event->getUserData()));
    });
    _responseListener->retain();
    return true;
}

void OnlineResultScene::onEnter() {
    Layer::onEnter();
    // Both players are read without a null test, so the finished duel's data must still be in
    // UserData when the screen enters.
    auto* user = qozuser::UserData::shared();
    if (_leftPlayer->avatar != nullptr)
        AssetHelper::shared()->showAvatar(user->me, _leftPlayer->avatar);
    if (_rightPlayer->avatar != nullptr)
        AssetHelper::shared()->showAvatar(user->opponent, _rightPlayer->avatar);
    if (_leftPlayer->nameLabel != nullptr)
        _leftPlayer->nameLabel->setString(user->me->name);
    if (_rightPlayer->nameLabel != nullptr)
        _rightPlayer->nameLabel->setString(user->opponent->name);
    // Both final scores under the names.
    for (auto [panel, player] : {std::pair{_leftPlayerPanel, user->me}, std::pair{_rightPlayerPanel, user->opponent}})
        if (auto* score = panel != nullptr ? ui::Helper::find<ui::Text>(panel, "score") : nullptr)
            score->setString(std::to_string(player->lastPoints));

    const long mine = user->me->lastCoinChange;
    _outcome = outcomeOf(mine, user->opponent->lastCoinChange);
    if (_resultSprite != nullptr)
        _resultSprite->setSpriteFrame(bannerFrame(_outcome, user->langId));
    // A draw takes neither branch: no event is logged and the music is not changed. The
    // interstitial belongs to a loss alone.
    if (_outcome == Outcome::WIN) {
        screenhooks::current().logEvent(GAHelper::EVENT_CATEGORY_CHALLENGE, GAHelper::EVENT_ACTION_CHALLENGE_WIN,
                                        GAHelper::EVENT_NAME_CHALLENGE_FINISH, 1);
        SoundHelper::shared()->playBackgroundMusic(global::SOUND_REPORT_WIN);
    } else if (_outcome == Outcome::LOSE) {
        screenhooks::current().logEvent(GAHelper::EVENT_CATEGORY_CHALLENGE, GAHelper::EVENT_ACTION_CHALLENGE_LOSE,
                                        GAHelper::EVENT_NAME_CHALLENGE_FINISH, 0);
        SoundHelper::shared()->playBackgroundMusic(global::SOUND_REPORT_LOSE);
        screenhooks::current().showInterstitial();
    }
    if (_coinValue != nullptr)
        _coinValue->setString(coinText(mine));
    if (_expValue != nullptr)
        _expValue->setString("+" + std::to_string(user->me->lastExpGained));
    // Has to come after the coin and experience texts are set, since the positions depend on their
    // widths.
    __layoutRewards();
    if (user->opponentLeftAfterEnd) {
        // Cleared as soon as it is read, so one departure is announced once and does not show up
        // again on a later result.
        user->opponentLeftAfterEnd = false;
        __showStatus(withName("ONLINE_RESULT_TEXT_PLAYER_WAS_EXIT", user->opponent->name));
    }
    // A fixed-priority listener is not tied to a node's life, so onExit has to remove it.
    Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(_responseListener,
                                                                               RESPONSE_LISTENER_PRIORITY);
}

void OnlineResultScene::__layoutRewards() {
    // Both rows share the wider title's width, which lines up their commas, and the wider row is
    // centred on the screen. With titles of 100 and 80, a coin row of comma 6, value 60 and icon
    // 40 comes to 226; if the other row is shorter and the screen is 960 wide, x0 is 480 - 113 =
    // 367. The commas then start at 477 and the values at 493.
    const float title = std::max(drawnWidth(_coinTitle), drawnWidth(_expTitle));
    const float coinRow = title + 20 + drawnWidth(_coinComma) + drawnWidth(_coinValue) + drawnWidth(_coinIcon);
    const float expRow = title + 20 + drawnWidth(_expComma) + drawnWidth(_expValue) + drawnWidth(_expIcon);
    const float total = std::max(coinRow, expRow);
    const float x0 = Director::shared().getVisibleSize().width * 0.5f - total * 0.5f;
    struct Row {
        ui::Text* title;
        ui::Text* comma;
        ui::Text* value;
        Node* icon;
    };
    for (const Row& row :
         {Row{_coinTitle, _coinComma, _coinValue, _coinIcon}, Row{_expTitle, _expComma, _expValue, _expIcon}}) {
        // Left-aligned pieces: the x positions are their left edges.
        auto place = [](Node* node, float x) {
            // Turns a left edge into the node's position through its anchor: a node 60 wide with
            // anchor 0.5 goes to x + 30, one with anchor 0 to x.
            if (node != nullptr)
                node->setPositionX(x + node->getAnchorPoint().x * drawnWidth(node));
        };
        place(row.title, x0);
        place(row.comma, x0 + title + 10);
        const float valueX = x0 + title + 20 + drawnWidth(row.comma);
        place(row.value, valueX);
        place(row.icon, valueX + 3 + drawnWidth(row.value));
    }
}

void OnlineResultScene::onEnterTransitionDidFinish() {
    // The entry starts once the transition is over, so none of it is lost behind the screen
    // change. The panels move for 0.5 s, the banner comes in from 0.7 to 1.2 s, and the rewards
    // fade in from 1.4 to 2.0 s, followed by the winner's light and the coins.
    Layer::onEnterTransitionDidFinish();
    if (_leftPlayerPanel != nullptr)
        _leftPlayerPanel->runAction(MoveBy::create(0.5f, Vec2(20, -10)));
    if (_rightPlayerPanel != nullptr)
        _rightPlayerPanel->runAction(MoveBy::create(0.5f, Vec2(-20, -10)));
    if (_resultSprite != nullptr) {
        _resultSprite->setVisible(true);
        _resultSprite->setOpacity(0);
        _resultSprite->setScale(1.5f);
        _resultSprite->runAction(Sequence::create(
            DelayTime::create(0.7f),
            Spawn::create(FadeIn::create(0.2f), EaseCircleActionIn::create(ScaleTo::create(0.5f, 1.f)))));
    }
    if (_rewardHolder != nullptr) {
        // Decided now and captured by value for the callback two seconds later. With a change of 0
        // neither the light nor the flying coins appear.
        const bool coinsMoved = qozuser::UserData::shared()->me->lastCoinChange != 0;
        _rewardHolder->setVisible(true);
        _rewardHolder->setOpacity(0);
        _rewardHolder->runAction(
            Sequence::create(DelayTime::create(1.4f), FadeIn::create(0.6f), CallFunc::create([this, coinsMoved] {
                                 if (coinsMoved) {
                                     __lightingWinner();
                                     __showCashFlow();
                                 }
                             })));
    }
    for (ui::Button* button : {_backButton, _continueButton, _findOtherButton})
        fadeInButtonAfter(button, BUTTONS_AFTER, 0.3f);
    // After a loss or a draw the share button stays hidden, as __build left it.
    if (_outcome == Outcome::WIN)
        fadeInButtonAfter(_shareButton, BUTTONS_AFTER, 0.3f);
}

void OnlineResultScene::onExit() {
    // Undoes the registration in onEnter. The layer's own reference keeps the listener usable for
    // another entry.
    Director::shared().getEventDispatcher()->removeEventListener(_responseListener);
    // The share's callbacks capture this layer, so it is stopped before the layer leaves.
    _share.stop();
    Layer::onExit();
}

void OnlineResultScene::__lightingWinner() {
    auto* user = qozuser::UserData::shared();
    // The same comparison as in __showCashFlow, so the light and the coins agree on the winner. It
    // runs after coins have moved, so some change is known to exist.
    const bool meWins = user->opponent->lastCoinChange < user->me->lastCoinChange;
    PlayerWrapper* winner = meWins ? _leftPlayer.get() : _rightPlayer.get();
    if (winner->playerNode == nullptr)
        return;
    auto* light = Node::create();
    light->setName("winnerlight");
    auto* outer = Sprite::create("light_2.png");
    auto* inner = Sprite::create("light_1.png");
    if (outer != nullptr) {
        // Two actions run side by side, a steady turn and a pulse. The outer picture pulses every
        // 2.3 s and the inner every 3.5 s, with turns of 10 and 14 s, so the two keep drifting
        // against each other.
        outer->runAction(RepeatForever::create(RotateBy::create(10.f, 360.f)));
        outer->runAction(RepeatForever::create(Sequence::create(
            FadeTo::create(1.0f, 100), EaseBounceOut::create(FadeIn::create(0.3f)), DelayTime::create(1.0f))));
        light->addChild(outer);
    }
    if (inner != nullptr) {
        inner->runAction(RepeatForever::create(RotateBy::create(14.f, 360.f)));
        inner->runAction(RepeatForever::create(Sequence::create(
            FadeTo::create(1.0f, 150), EaseBounceInOut::create(FadeIn::create(0.5f)), DelayTime::create(2.0f))));
        light->addChild(inner);
    }
    // The avatar's position can be used directly because the light becomes a child of the same
    // player panel. Its z order of -1 draws it behind the panel's other children.
    light->setPosition(winner->avatar != nullptr ? winner->avatar->getPosition() : Vec2());
    winner->playerNode->addChild(light, -1);
    _winnerLight = light;
}

void OnlineResultScene::__showCashFlow() {
    auto* user = qozuser::UserData::shared();
    const bool meWins = user->opponent->lastCoinChange < user->me->lastCoinChange;
    Node* winner = meWins ? _leftPlayerPanel : _rightPlayerPanel;
    Node* loser = meWins ? _rightPlayerPanel : _leftPlayerPanel;
    Scene* running = Director::shared().getRunningScene();
    if (winner == nullptr || loser == nullptr || _panel == nullptr)
        return;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto draw = [&] { return static_cast<float>(unit(_random)); };
    // One animation serves all the coins, each wrapping it in its own Animate. If it is null the
    // coins still fly, without the frame animation.
    Animation* spin = AssetHelper::shared()->getFrameAnimation(COIN_ANIMATION, 6, 0.04f);
    const Vec2 start = loser->getPosition();
    const Vec2 target = winner->getPosition();
    for (int i = 0; i < FLYING_COINS; ++i) {
        // Every fourth coin brings a sound, at 0.2 s for coin 0, 0.4 s for coin 4 and 0.6 s for
        // coin 8. The scene runs these actions, so a sound does not depend on its coin still
        // existing.
        if (i % 4 == 0 && running != nullptr)
            running->runAction(
                Sequence::create(DelayTime::create(static_cast<float>(i * 0.05 + 0.2)),
                                 CallFunc::create([] { SoundHelper::shared()->play(global::SOUND_COIN); })));
        Sprite* coin = Sprite::createWithSpriteFrameName(COIN_FRAME);
        if (coin == nullptr)
            continue;
        coin->setName("flyingcoin");
        if (spin != nullptr)
            coin->runAction(RepeatForever::create(Animate::create(spin)));
        coin->setOpacity(0);
        coin->setRotation(draw() * 360.f);
        // Every 0.12 s the coin has a 70% chance of jumping to a new random angle. The action
        // belongs to the coin and ends with it, so the captured pointer does not outlive its
        // target.
        coin->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.12f), CallFunc::create([this, coin] {
                                                                   std::uniform_real_distribution<double> u(0.0, 1.0);
                                                                   if (u(_random) < 0.7)
                                                                       coin->setRotation(
                                                                           static_cast<float>(u(_random) * 360.0));
                                                               }))));
        coin->setPosition(start);
        _panel->addChild(coin);
        // The end takes its x from the winner's panel and its y from the starting height, each
        // shifted by up to 10 either way: a target x of 700 gives 690 to 710.
        const Vec2 end(target.x - 10 + 20 * draw(), start.y - 10 + 20 * draw());
        BezierConfig path;
        path.controlPoint_1 = start;
        // The first control point is the start itself. This one lies 80 to 180 above it and bends
        // the flight into an arc that differs from coin to coin.
        path.controlPoint_2 = Vec2(std::abs(start.x - end.x) * 0.5f - 50 + draw(), start.y + 80 + 100 * draw());
        path.endPosition = end;
        // Coins leave 0.05 s apart plus up to 0.1 s of chance, so coin 10 starts between 0.5 and
        // 0.6 s and neighbours may overtake each other.
        const double wait = i * 0.05 + 0.1 * unit(_random);
        // After the wait three parts run together: fade in, flight, and fade out with removal. The
        // removal comes at 1.4 s, just before the 1.5 s flight ends; the ease-out has covered over
        // 99% of the path by then, so the coin vanishes practically at its goal.
        coin->runAction(Sequence::create(
            DelayTime::create(static_cast<float>(wait)),
            Spawn::create(Sequence::create(DelayTime::create(0.3f * draw()), FadeIn::create(0.3f)),
                          EaseQuadraticActionOut::create(BezierTo::create(1.5f, path)),
                          Sequence::create(DelayTime::create(1.2f), FadeOut::create(0.2f), RemoveSelf::create()))));
    }
}

// Either flag is enough to keep the continue and find-other buttons from sending a request; both
// then lead to the blocked message.
bool OnlineResultScene::__stopped() const {
    const auto* me = qozuser::UserData::shared()->me;
    return me->lastFlagA || me->lastFlagB;
}

void OnlineResultScene::__clickedBack() {
    if (_leaving)
        return;
    // Set before the request and the screen change, so that a second tap, or a rematch starting in
    // the meantime, finds the screen already leaving.
    _leaving = true;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    OnlineController::sendRequest(msocket::CancelGameRequest::create(qozuser::UserData::shared()->reconnectGameId));
    ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, HOME_SLIDE);
}

void OnlineResultScene::__clickedContinue() {
    // Disabled first, so one tap sends one request. _leaving stays unset because the player
    // remains here: the answer arrives as a ReadyResponse, and the change to the duel follows a
    // FindingResponse.
    if (_continueButton != nullptr)
        _continueButton->setEnabled(false);
    if (!__stopped()) {
        SoundHelper::shared()->play(global::SOUND_CLICK);
        OnlineController::sendRequest(msocket::ReadyRequest::create(qozuser::UserData::shared()->reconnectGameId));
        return;
    }
    SoundHelper::shared()->play(global::SOUND_HIT);
    // The other button would end at the same message, so it is disabled too. Back keeps working.
    if (_findOtherButton != nullptr)
        _findOtherButton->setEnabled(false);
    __showBlocked();
}

void OnlineResultScene::__clickedFindOther() {
    if (_findOtherButton != nullptr)
        _findOtherButton->setEnabled(false);
    if (!__stopped()) {
        // The screen may already be on its way out, for instance into the rematch. In that case no
        // cancel request is sent and no second screen change begins.
        if (_leaving)
            return;
        _leaving = true;
        SoundHelper::shared()->play(global::SOUND_CLICK);
        // The finished game is cancelled on the server before the search screen takes over, just
        // as the back button does.
        OnlineController::sendRequest(msocket::CancelGameRequest::create(qozuser::UserData::shared()->reconnectGameId));
        ScreenRouter::shared().go(screens::FINDING, ScreenTransition::SLIDE_FROM_LEFT, FINDING_SLIDE);
        return;
    }
    SoundHelper::shared()->play(global::SOUND_HIT);
    if (_continueButton != nullptr)
        _continueButton->setEnabled(false);
    __showBlocked();
}

void OnlineResultScene::__showBlocked() {
    // Visibility doubles as the "already shown" mark: a second call returns here instead of
    // stacking another set of actions on the text.
    if (_blockedText == nullptr || _blockedText->isVisible())
        return;
    _blockedText->setVisible(true);
    _blockedText->setOpacity(0);
    _blockedText->runAction(Sequence::create(
        FadeIn::create(0.5f), RepeatForever::create(Sequence::create(
                                  DelayTime::create(2.0f), EaseElasticOut::create(ScaleTo::create(0.1f, 1.1f)),
                                  ScaleTo::create(0.1f, 1.f)))));
}

void OnlineResultScene::__showSharing(bool sharing) {
    // One switch for both directions: true clears the buttons away and shows the banner and the
    // app name, false does the reverse.
    for (ui::Button* button : {_backButton, _continueButton, _findOtherButton, _shareButton})
        if (button != nullptr)
            button->setVisible(!sharing);
    for (Node* node : {_shareInfo, _appName})
        if (node != nullptr)
            node->setVisible(sharing);
}

void OnlineResultScene::__clickedShare() {
    // The screen is rearranged before the share starts, so that the picture shows the banner and
    // not the buttons.
    __showSharing(true);
    auto* user = qozuser::UserData::shared();
    char text[512];
    // The translated text is the format and takes two strings in this order, the player's name and
    // then the opponent's. The result is cut at 511 bytes.
    std::snprintf(text, sizeof text, LocalizedString("FACEBOOK_SHARE_CHALLENGE_RESULT_WIN").c_str(),
                  user->me->name.c_str(), user->opponent->name.c_str());
    _share.start(
        text, [this](bool failed) { __shareEnded(failed); },
        [this](std::function<void()> work) { __post(std::move(work), nullptr); });
}

void OnlineResultScene::__shareEnded(bool failed) {
    // The buttons return whether or not the share worked; a failure adds a dialog, a success says
    // nothing more.
    __showSharing(false);
    if (failed) {
        if (InfoDialog* dialog = InfoDialog::create(false)) {
            dialog->setContent(LocalizedString("DIALOG_SHARING_PLAY_RESULT_ERROR"));
            dialog->show(_dialogLayer);
        }
    }
}

void OnlineResultScene::__openChat() {
    DialogArguments arguments;
    arguments.owner = this;
    // Here a pick only shows on the player's own side; nothing goes to the server.
    arguments.onText = [this](const std::string& text) { _leftPlayer->showChat(text); };
    // The router may have no dialog to give; the tap then does nothing.
    if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::CHAT, arguments))
        dialog->show(_dialogLayer);
}

void OnlineResultScene::__post(std::function<void()> work, Ref* keep) {
    // The work uses the layer and `keep` through raw pointers, so both are handed over to be held
    // along with it. Callers with nothing further to hold pass null.
    postToMainThreadHolding(std::move(work), this, keep);
}

void OnlineResultScene::__showStatus(const std::string& text) {
    if (_statusText == nullptr)
        return;
    // The message takes the waiting text's place, below the players: at mid-height it would be
    // drawn over their names and scores.
    if (_waitText != nullptr && _waitText->isVisible()) {
        // Hiding the waiting text also makes this a one-time move: a later message skips the block
        // and keeps the place already taken.
        _waitText->setVisible(false);
        _statusText->setPositionY(_waitText->getPositionY());
    }
    _statusText->setString(text);
    // A message can arrive while the previous one is still fading in. Its action is stopped so
    // that two fades do not work on the same opacity.
    _statusText->stopAllActions();
    _statusText->setVisible(true);
    _statusText->setOpacity(0);
    _statusText->runAction(FadeIn::create(0.3f));
}

void OnlineResultScene::__receiveMsgResponse(Ref* object) {
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    // Failed responses end here whatever their type. The rest are matched by type one after
    // another, and a type not named below is ignored.
    if (response == nullptr || !response->success)
        return;
    auto* user = qozuser::UserData::shared();
    if (auto* chat = dynamic_cast<msocket::ChatResponse*>(response)) {
        // The sender's id picks the side of the bubble. The response itself is passed as `keep`,
        // because its text is read when the work runs and not when the event arrives.
        __post(
            [this, chat, user] { (chat->userId == user->me->id ? _leftPlayer : _rightPlayer)->showChat(chat->text); },
            chat);
    } else if (auto* ready = dynamic_cast<msocket::ReadyResponse*>(response)) {
        // Three cases: this player's rematch refused, this player's rematch accepted, and news of
        // the opponent. An id other than the player's own counts as the opponent.
        __post(
            [this, ready, user] {
                const Size visible = Director::shared().getVisibleSize();
                if (ready->userId == user->me->id && !ready->ready) {
                    // The server refused this player's rematch (not enough coins left).
                    if (_findOtherButton != nullptr)
                        _findOtherButton->setEnabled(true);
                    __showBlocked();
                } else if (ready->userId == user->me->id) {
                    // Accepted: the result and the rewards fade out, and the waiting text comes in
                    // after 0.4 s, once the rewards are gone and the banner nearly so.
                    if (_resultSprite != nullptr)
                        _resultSprite->runAction(FadeOut::create(0.5f));
                    if (_rewardHolder != nullptr)
                        _rewardHolder->runAction(FadeOut::create(0.3f));
                    if (_waitText != nullptr) {
                        _waitText->setString(LocalizedString("ONLINE_RESULT_TEXT_WAIT_OPPONENT_READY"));
                        fadeInAfter(_waitText, 0.4f, 0.3f);
                    }
                    if (_continueButton != nullptr)
                        _continueButton->setVisible(false);
                    if (_backButton != nullptr) {
                        // With the continue button gone, the other two close up around the middle.
                        // Anchoring this one at its right edge and the other at its left keeps a
                        // gap of 20 whatever their widths: on a screen 960 wide the edges sit at
                        // 470 and 490.
                        _backButton->setAnchorPoint(Vec2(1, 0.5f));
                        _backButton->setPositionX(visible.width * 0.5f - 10);
                    }
                    if (_findOtherButton != nullptr) {
                        _findOtherButton->setAnchorPoint(Vec2(0, 0.5f));
                        _findOtherButton->setPositionX(visible.width * 0.5f + 10);
                    }
                } else {
                    __showStatus(withName(
                        ready->ready ? "ONLINE_RESULT_TEXT_PLAYER_WAS_READY" : "ONLINE_RESULT_TEXT_PLAYER_WAS_EXIT",
                        user->opponent->name));
                }
            },
            ready);
    } else if (dynamic_cast<msocket::FindingResponse*>(response) != nullptr) {
        // Both are ready: the rematch runs with the match already in the player data.
        __post(
            [this] {
                // Tested when the work runs and not when the response arrives, so a tap on back or
                // find-other in between still wins.
                if (_leaving)
                    return;
                _leaving = true;
                ScreenRouter::shared().go(screens::ONLINE_PLAY, ScreenTransition::FADE, REMATCH_FADE);
            },
            nullptr);
    } else if (dynamic_cast<msocket::CancelResponse*>(response) != nullptr) {
        __post(
            [this, user] {
                // Ends a fade that may still be running. The text counts as visible even during
                // its delay, so __showStatus then hides it and takes its place.
                if (_waitText != nullptr)
                    _waitText->stopAllActions();
                __showStatus(withName("ONLINE_RESULT_TEXT_PLAYER_WAS_EXIT", user->opponent->name));
            },
            nullptr);
    }
}
