/*
 * Runs a first-run guide as a small state machine driven by frames, taps and the back key. Taps,
 * the back key and animation callbacks just write _request; __updateStep reads it on the next
 * frame, records the step in _step and hands it to the subclass's showStep. Step routines move
 * stencil sprites to cut holes in the dimmer and fade texts in, and the end of the fade opens the
 * guide for a tap. initWithLayout must succeed before the layer is used, since the other methods
 * rely on the panel, dimmer and step order it sets up.
 */
#include "tutorial/HelperLayer.h"

#include <algorithm>

#include "base/ScreenLayout.h"
#include "data/LocalizedString.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

namespace {

// A named key lets onEnter, which can run again when the layer re-enters a scene, see that the
// update is already scheduled.
constexpr char UPDATE_KEY[] = "guide step";

}  // namespace

// Balances the retain in initWithLayout. The stencil is still null when init failed before
// creating it.
HelperLayer::~HelperLayer() {
    if (_stencil != nullptr)
        _stencil->release();
}

bool HelperLayer::initWithLayout(const char* layout, const std::string& guideName, std::vector<int8_t> order) {
    return initWithLayout(layout, guideName, std::move(order), Timings());
}

bool HelperLayer::initWithLayout(const char* layout, const std::string& guideName, std::vector<int8_t> order,
                                 const Timings& timings) {
    // An empty order is refused because startStep and endStep read its first and last entries
    // unchecked.
    if (!Node::init() || order.empty())
        return false;
    _order = std::move(order);
    _timings = timings;
    const Size visible = Director::shared().getVisibleSize();
    setContentSize(visible);

    _stencil = Node::create();
    // The layer's own reference keeps _stencil valid until the destructor, whatever the clipping
    // node does with it.
    _stencil->retain();
    _clipper = ClippingNode::create(_stencil);
    // Inverted, the clipper draws the dimmer where the stencil is empty, so with no window on
    // screen everything is dimmed.
    _clipper->setInverted(true);
    // The windows' rounded corners stay dimmed: only their opaque pixels cut the dimmer.
    _clipper->setAlphaThreshold(0.5f);
    _clipper->setContentSize(visible);
    _dimmer = LayerColor::create(Color4B(0, 0, 0, DIMMER_ALPHA), visible.width, visible.height);
    _clipper->addChild(_dimmer);
    addChild(_clipper, 0);

    Node* panel = takeLayoutPanel(this, layout, guideName, "HelperLayer");
    // Touch and click handling belong to widgets, so a plain node under the guide's name is
    // treated as a failed init.
    _guide = dynamic_cast<ui::Widget*>(panel);
    if (_guide == nullptr) {
        if (panel != nullptr)
            log("HelperLayer: guide node \"%s\" of \"%s\" is not a widget", guideName.c_str(), layout);
        return false;
    }
    _guide->setLocalZOrder(1);
    _guide->setCascadeOpacityEnabled(true);
    // The guide covers the screen: every touch stops here, and a tap may move the guide on.
    _guide->setTouchEnabled(true);
    _guide->setSwallowTouches(true);
    _guide->addClickEventListener([this](Ref*) { __onGuideTapped(); });

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        if (code != EventKeyboard::KeyCode::KEY_BACK)
            return;
        // The host screen's own back key (leaving the app, giving up a game) waits for the guide.
        event->stopPropagation();
        onBackKey();
    };
    keys->onKeyPressed = [](EventKeyboard::KeyCode code, Event* event) {
        if (code == EventKeyboard::KeyCode::KEY_BACK)
            event->stopPropagation();
    };
    // Scene graph priority offers the key to nodes drawn on top first, so the guide can stop it
    // before a host screen beneath it hears it.
    Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void HelperLayer::onEnter() {
    Node::onEnter();
    if (!isScheduled(UPDATE_KEY))
        schedule([this](float dt) { __updateStep(dt); }, 0.f, UPDATE_KEY);
}

// With an order of 0, 1, 2, the first ready frame turns NONE into 0, stores it in _step and shows
// it in the same call. The special values are all negative, so one test skips them. BUSY has to be
// set before showStep, because a routine may change _request itself: showStepNode with a null node
// sets WAITING_FOR_TAP at once, and a later BUSY would lock the guide.
void HelperLayer::__updateStep(float) {
    if (_request == NONE && readyToStart())
        _request = startStep();
    if (_request < 0)
        return;
    _step = _request;
    _request = BUSY;
    showStep(_step);
}

void HelperLayer::__onGuideTapped() {
    // Taps during an animation or before the start are dropped, not queued.
    if (_request == WAITING_FOR_TAP)
        _request = nextStep(_step);
}

// The lookup stops at the first match, so each step may stand in the order once: with 0, 1, 2, 1,
// 3 the step after 1 would always be 2. The last step and a step not in the order both give the
// end step.
int8_t HelperLayer::nextStep(int8_t step) const {
    auto at = std::find(_order.begin(), _order.end(), step);
    if (at == _order.end() || at + 1 == _order.end())
        return endStep();
    return *(at + 1);
}

void HelperLayer::onBackKey() {
    // Overrides a running animation too, but not the end step, whose routine would otherwise run
    // twice. Before the start _step is NONE, so the guide goes straight to its end.
    if (_step != endStep())
        _request = endStep();
}

Node* HelperLayer::takeStepNode(const std::string& name, const std::string& textName, const char* key) {
    Node* node = ui::Helper::find<Node>(_guide, name);
    if (node == nullptr) {
        log("HelperLayer: step node \"%s\" missing from the guide", name.c_str());
        return nullptr;
    }
    node->setVisible(false);
    node->setCascadeOpacityEnabled(true);
    if (auto* text = ui::Helper::find<ui::Text>(node, textName))
        text->setString(LocalizedString(key));
    return node;
}

// ---- lit windows ------------------------------------------------------------------------------

Sprite* HelperLayer::addWindow(const std::string& frame) {
    if (SpriteFrameCache::shared().getSpriteFrameByName(frame) == nullptr) {
        log("HelperLayer: sprite frame \"%s\" missing; no lit window", frame.c_str());
        return nullptr;
    }
    Sprite* window = Sprite::createWithSpriteFrameName(frame);
    if (window == nullptr)
        return nullptr;
    window->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Out of sight until a step puts it on a control.
    window->setScale(0.f);
    _stencil->addChild(window);
    // The stencil owns the sprite; this list is what shrinkWindows walks.
    _windows.push_back(window);
    return window;
}

Node* HelperLayer::hostNode(const std::string& name) const {
    return _scene != nullptr ? ui::Helper::find<Node>(_scene, name) : nullptr;
}

// Converts two opposite corners through world space, so parents' positions and scales are counted.
// A mirrored control swaps the corners, hence min and abs: corners (120, 80) and (20, 40) give
// origin (20, 40) and size 100 by 40. The control must not be null.
Rect HelperLayer::areaOf(Node* control) const {
    const Size size = control->getContentSize();
    const Vec2 a = convertToNodeSpace(control->convertToWorldSpace(Vec2(0, 0)));
    const Vec2 b = convertToNodeSpace(control->convertToWorldSpace(Vec2(size.width, size.height)));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Vec2 HelperLayer::centreOf(const Rect& area) {
    return Vec2(area.getMidX(), area.getMidY());
}

// An area at (100, 50) of 200 by 80, grown by left 10, bottom 5, right 20 and top 5, becomes (90,
// 45) of 230 by 90.
Rect HelperLayer::grown(const Rect& area, float left, float bottom, float right, float top) {
    return Rect(area.origin.x - left, area.origin.y - bottom, area.size.width + left + right,
                area.size.height + bottom + top);
}

Rect HelperLayer::pointAt(const Rect& area) {
    return Rect(area.getMidX(), area.getMidY(), 0, 0);
}

namespace {

// Measured against the sprite's unscaled size, so the present scale does not matter: a 40 by 40
// sprite over a 120 by 60 area gets 3 and 1.5. A side of zero gives scale 0 instead of a division
// by zero.
Vec2 scaleFor(Sprite* window, const Rect& area) {
    const Size own = window->getContentSize();
    return Vec2(own.width > 0 ? area.size.width / own.width : 0.f,
                own.height > 0 ? area.size.height / own.height : 0.f);
}

}  // namespace

void HelperLayer::placeWindowOnto(Sprite* window, Node* control) {
    if (window == nullptr || control == nullptr)
        return;
    const Rect area = areaOf(control);
    const Vec2 scale = scaleFor(window, area);
    // A move still running would pull the window away again on the next frame.
    window->stopAllActions();
    window->setPosition(centreOf(area));
    window->setScaleX(scale.x);
    window->setScaleY(scale.y);
}

void HelperLayer::moveWindowOnto(Sprite* window, Node* control, const Vec2& offset) {
    if (window == nullptr || control == nullptr)
        return;
    // The area is read once, so a control that moves afterwards is not followed.
    Rect area = areaOf(control);
    area.origin = area.origin + offset;
    moveWindowTo(window, area);
}

void HelperLayer::moveWindowTo(Sprite* window, const Rect& area) {
    if (window == nullptr)
        return;
    const Vec2 scale = scaleFor(window, area);
    // An interrupted move is dropped and the new one starts from wherever the window stands.
    window->stopAllActions();
    window->runAction(Spawn::create(MoveTo::create(_timings.windowMove, centreOf(area)),
                                    ScaleTo::create(_timings.windowMove, scale.x, scale.y)));
}

void HelperLayer::shrinkWindows() {
    for (Sprite* window : _windows) {
        window->stopAllActions();
        window->runAction(Sequence::create(DelayTime::create(_timings.shrinkWait),
                                           ScaleTo::create(_timings.shrinkScale, 0.f), RemoveSelf::create()));
    }
    // Cleared at once, while the sprites live on in the stencil until RemoveSelf. Window pointers
    // a subclass has kept must not be used after that.
    _windows.clear();
}

// ---- step texts -------------------------------------------------------------------------------

void HelperLayer::hidePreviousText(Node* previous) {
    if (previous == nullptr || !previous->isVisible())
        return;
    // Also cancels a fade-in still pending from showStepNode, together with its callback.
    previous->stopAllActions();
    previous->runAction(Sequence::create(FadeOut::create(_timings.textFadeOut), Hide::create()));
}

void HelperLayer::showStepNode(Node* node, float wait, float fadeIn) {
    const int8_t shownFor = _step;
    // Only the step still on screen may start waiting: a back key may have ended the guide
    // while this fade ran.
    auto done = [this, shownFor] {
        if (_step == shownFor && _request == BUSY)
            _request = WAITING_FOR_TAP;
    };
    // Without a node there is nothing to fade, so the step waits for a tap at once and the guide
    // cannot get stuck on it.
    if (node == nullptr) {
        done();
        return;
    }
    // An earlier fade-out would end in Hide and take the node off screen again.
    node->stopAllActions();
    node->setOpacity(0);
    node->setVisible(true);
    // Zero counts as a real value; just negatives take the default. With the default timings a tap
    // is accepted 0.3 + 0.2 = 0.5 seconds after this call.
    node->runAction(Sequence::create(DelayTime::create(wait < 0 ? _timings.textWait : wait),
                                     FadeIn::create(fadeIn < 0 ? _timings.textFadeIn : fadeIn),
                                     CallFunc::create(done)));
}

// ---- start and end ----------------------------------------------------------------------------

void HelperLayer::runStart(const std::vector<Node*>& buttons, std::function<void()> then) {
    _dimmer->stopAllActions();
    _dimmer->setOpacity(0);
    _dimmer->runAction(Sequence::create(FadeTo::create(_timings.startDimmerFade, DIMMER_START_ALPHA),
                                        CallFunc::create([then = std::move(then)] {
                                            if (then)
                                                then();
                                        })));
    if (_timings.startGuideFade > 0) {
        _guide->setOpacity(0);
        _guide->runAction(FadeIn::create(_timings.startGuideFade));
    }
    for (Node* button : buttons) {
        // Null entries are allowed, so callers can pass lookup results unchecked.
        if (button == nullptr)
            continue;
        button->setCascadeOpacityEnabled(true);
        button->setOpacity(0);
        button->setVisible(true);
        button->runAction(
            Sequence::create(DelayTime::create(_timings.buttonWait), FadeIn::create(_timings.buttonFade)));
    }
}

void HelperLayer::fadeAwayAndRemove(std::function<void()> then) {
    // The guide stops taking touches at once, so the host screen is usable as the dimmer goes.
    _guide->setTouchEnabled(false);
    _guide->stopAllActions();
    _guide->runAction(FadeOut::create(_timings.endGuideFade));
    // Drops a runStart fade too, whose callback could otherwise request another step while the
    // guide is ending.
    _dimmer->stopAllActions();
    _dimmer->runAction(Sequence::create(FadeTo::create(_timings.endDimmerFade, 0), CallFunc::create([this, then] {
                                            if (then)
                                                then();
                                            // Kept alive to the end of this frame: the call runs
                                            // inside the dimmer's own action.
                                            retain();
                                            autorelease();
                                            removeFromParent();
                                        })));
}

void HelperLayer::clearFlag(const char* key) {
    UserDefault& store = UserDefault::shared();
    store.setBoolForKey(key, false);
    store.flush();
}

// Leaves the stored preference alone, so a routine that ends this way has to call clearFlag
// itself.
void HelperLayer::goHome() {
    _guide->setTouchEnabled(false);
    ScreenRouter::shared().go(screens::HOME, ScreenTransition::FADE, _timings.homeFade);
}
