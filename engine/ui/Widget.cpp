/*
 * Turns touches on a scene node into pressed looks and callbacks, and builds deep copies of widget
 * trees. A listener forwards each touch to the onTouch handlers; these test the point, update the
 * highlight, call the widget's own callbacks and report to the widgets above through
 * interceptTouchEvent. The highlight is shared state: a release counts as a click only while it is
 * still set, so a container can call off a click by clearing it during a drag. Callbacks may drop
 * the last reference to the widget, so the handlers hold one while they run.
 */
#include "engine/ui/Widget.h"

#include "engine/base/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/InputDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"
#include "engine/ui/WidgetRenderers.h"

#include <algorithm>

namespace engine::ui {

Widget* Widget::create() {
    auto* widget = new Widget();
    if (!widget->init()) {
        delete widget;
        return nullptr;
    }
    // The caller gets no reference of its own: add the widget to a parent or retain it, or the
    // autorelease pool frees it.
    widget->autorelease();
    return widget;
}

// The listener's lambdas capture a raw this, so the listener must leave the dispatcher before the
// widget's memory goes.
Widget::~Widget() { unregisterTouchListener(); }

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (enabled) {
        registerTouchListener();
    } else {
        unregisterTouchListener();
        highlighted_ = false;
    }
}

void Widget::registerTouchListener() {
    // Dropping the old listener first keeps it to one per widget; with two, a single tap could be
    // handled twice.
    unregisterTouchListener();
    touchListener_ = EventListenerTouchOneByOne::create();
    touchListener_->retain();
    touchListener_->setSwallowTouches(swallowTouches_);
    touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touchListener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touchListener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touchListener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
}

void Widget::unregisterTouchListener() {
    if (touchListener_ == nullptr) return;
    // Cleanup of the node may already have taken the listener out of the dispatcher; then only the
    // widget's own reference is left to give up.
    if (touchListener_->isRegistered()) Director::shared().getEventDispatcher()->removeEventListener(touchListener_);
    safeRelease(touchListener_);
}

// Removing a node with cleanup drops its listeners; a window shown again (a dialog kept by its
// screen) must take touches again, so the listener comes back when the widget re-enters.
void Widget::onEnter() {
    if (touchEnabled_ && (touchListener_ == nullptr || !touchListener_->isRegistered())) registerTouchListener();
    Node::onEnter();
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Cleared before the look is refreshed, so a widget enabled again does not come back pressed.
    // A touch in progress then ends as CANCELED, unless a later move over the widget highlights it
    // again.
    if (!enabled) highlighted_ = false;
    refreshLook();
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    refreshLook();
}

void Widget::setHighlighted(bool highlighted) {
    // Every move of a touch calls this; the early return runs the look hooks only when the state
    // flips.
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    refreshLook();
}

// Disabled or not bright wins over pressed, and pressed over normal, so a highlighted widget that
// is disabled shows the disabled look.
void Widget::refreshLook() {
    if (!bright_ || !enabled_)
        onPressStateChangedToDisabled();
    else if (highlighted_)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    // With touches off there is no listener; the stored flag is applied when one is registered.
    if (touchListener_ != nullptr) touchListener_->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Size size = getContentSize();
    // Testing in the widget's own space lets the plain box from (0, 0) to its size serve under any
    // position, scale or rotation.
    const Vec2 local = convertToNodeSpace(worldPoint);
    if (!Rect(0.f, 0.f, size.width, size.height).containsPoint(local)) return false;
    for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
        const auto* layout = dynamic_cast<const Layout*>(parent);
        if (layout == nullptr || !layout->isClippingEnabled()) continue;
        const Size clip = layout->getContentSize();
        if (!Rect(0.f, 0.f, clip.width, clip.height).containsPoint(layout->convertToNodeSpace(worldPoint)))
            return false;
    }
    return true;
}

bool Widget::performClick() {
    if (!enabled_ || !touchEnabled_ || !isRunning())
        return false;
    for (const Node* node = this; node != nullptr; node = node->getParent())
        if (!node->isVisible())
            return false;
    // The BEGAN callback may remove the widget, and ENDED must still have a live object to run on.
    // The conditions above are not tested again between the two.
    retain();
    fireTouchEvent(TouchEventType::BEGAN);
    fireTouchEvent(TouchEventType::ENDED);
    release();
    return true;
}

void Widget::fireTouchEvent(TouchEventType type) {
    // The callback may close the window that holds this widget.
    retain();
    if (touchCallback_) touchCallback_(this, type);
    // The touch callback hears ENDED before the click callback runs. CANCELED never leads to a
    // click.
    if (type == TouchEventType::ENDED && clickCallback_) clickCallback_(this);
    release();
}

Widget* Widget::getWidgetParent() const {
    for (Node* parent = getParent(); parent != nullptr; parent = parent->getParent())
        if (auto* widget = dynamic_cast<Widget*>(parent)) return widget;
    return nullptr;
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The sender stays the widget that was touched, however many levels the event climbs; the
    // climb stops at the first override that does not pass it on.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    if (!propagateTouchEvents_) return;
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, this, touch);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // Returning false leaves the touch unclaimed, so no moved, ended or cancelled event for it
    // follows here.
    if (!touchEnabled_ || !enabled_ || !InputDispatcher::isVisibleOnScreen(this)) return false;
    if (!hitTest(touch->getLocation())) return false;
    touchBeganPosition_ = touch->getLocation();
    retain();
    setHighlighted(true);
    fireTouchEvent(TouchEventType::BEGAN);
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    retain();
    setHighlighted(hitTest(touch->getLocation()));
    // The container goes first, so that a list that takes over the drag can un-press us.
    propagateTouchEvent(TouchEventType::MOVED, touch);
    fireTouchEvent(TouchEventType::MOVED);
    release();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    // Released over the widget is a click; released elsewhere is a cancel.
    retain();
    // Read before the next line clears it. It holds the result of the last move, not a test of the
    // release point: a finger dragged off the widget left it false, so the release is sent as
    // CANCELED.
    const bool over = highlighted_;
    setHighlighted(false);
    propagateTouchEvent(over ? TouchEventType::ENDED : TouchEventType::CANCELED, touch);
    fireTouchEvent(over ? TouchEventType::ENDED : TouchEventType::CANCELED);
    release();
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    retain();
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::CANCELED, touch);
    fireTouchEvent(TouchEventType::CANCELED);
    release();
}

void Widget::setSizePercent(const Vec2& percent) {
    sizePercent_ = percent;
    sizeType_ = SizeType::PERCENT;
}

void Widget::setPositionPercent(const Vec2& percent) {
    positionPercent_ = percent;
    positionType_ = PositionType::PERCENT;
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    // For a parent of 800 by 600, a size percent of (0.5, 0.25) gives 400 by 150 and a position
    // percent of (0.5, 0.5) gives (400, 300). An ABSOLUTE size or position is left alone.
    if (sizeType_ == SizeType::PERCENT)
        setContentSize(Size(parentSize.width * sizePercent_.x, parentSize.height * sizePercent_.y));
    if (positionType_ == PositionType::PERCENT)
        setPosition(parentSize.width * positionPercent_.x, parentSize.height * positionPercent_.y);
}

void Widget::setContentSize(const Size& size) {
    if (size == getContentSize()) return;
    // Stored before the hook runs, so onSizeChanged reads the new size from getContentSize.
    Node::setContentSize(size);
    onSizeChanged();
}

void Widget::addProtectedChild(Node* child, int localZOrder) {
    protectedChildren_.push_back(child);
    addChild(child, localZOrder);
}

bool Widget::isProtectedChild(const Node* child) const {
    return std::find(protectedChildren_.begin(), protectedChildren_.end(), child) != protectedChildren_.end();
}

bool Widget::replacePicture(Node*& renderer, const std::string& file, TextureResType type, bool scale9) {
    if (renderer != nullptr) {
        renderer->removeFromParent();
        // Cleared at once, so the caller's pointer is null, not dangling, when the file is empty
        // or no picture can be made.
        renderer = nullptr;
    }
    if (file.empty()) return false;
    renderer = renderers::createPicture(file, type, scale9);
    if (renderer == nullptr) return false;
    addProtectedChild(renderer, -1);
    // One missing dimension is enough to take both from the picture: a widget of 0 by 40 with a 64
    // by 64 picture becomes 64 by 64.
    if (getContentSize().width <= 0.f || getContentSize().height <= 0.f) setContentSize(renderers::pictureSize(renderer));
    return true;
}

Widget* Widget::createCloneInstance() const { return Widget::create(); }

void Widget::copySpecialProperties(const Widget*) {}

void Widget::copyProperties(const Widget* model) {
    setName(model->getName());
    setTag(model->getTag());
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setContentSize(model->getContentSize());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setVisible(model->isVisible());
    setOpacity(model->getOpacity());
    setColor(model->getColor());
    setLocalZOrder(model->getLocalZOrder());
    setSwallowTouches(model->swallowTouches_);
    setTouchEnabled(model->touchEnabled_);
    setEnabled(model->enabled_);
    setBright(model->bright_);
    // Written straight to the fields, because setSizePercent and setPositionPercent would also
    // switch the type to PERCENT.
    sizeType_ = model->sizeType_;
    positionType_ = model->positionType_;
    sizePercent_ = model->sizePercent_;
    positionPercent_ = model->positionPercent_;
    // The copied callbacks keep whatever the model's captured; the sender argument is what tells
    // the copy from the model.
    touchCallback_ = model->touchCallback_;
    clickCallback_ = model->clickCallback_;
    // Runs last, so an override finds the shared properties already in place.
    copySpecialProperties(model);
}

void Widget::cloneChildren(const Node* from, Node* to, const Widget* owner) {
    for (Node* child : from->getChildren()) {
        // Parts the widget built for itself are for the copy to build too; copying them here would
        // double them.
        if (owner != nullptr && owner->isProtectedChild(child)) continue;
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            // The exact type test below lets only plain nodes through. Any other non-widget node
            // is dropped with its whole subtree, widgets inside it included.
            to->addChild(widget->clone(), child->getLocalZOrder());
        } else if (typeid(*child) == typeid(Node)) {
            // Plain grouping nodes are copied with their placement; other drawing nodes are not
            // widgets and are left out of the copy.
            Node* copy = Node::create();
            copy->setName(child->getName());
            copy->setTag(child->getTag());
            copy->setPosition(child->getPosition());
            copy->setAnchorPoint(child->getAnchorPoint());
            copy->setContentSize(child->getContentSize());
            copy->setVisible(child->isVisible());
            to->addChild(copy, child->getLocalZOrder());
            cloneChildren(child, copy, nullptr);
        }
    }
}

Widget* Widget::clone() const {
    // The virtual call picks the class of the copy, so a widget kind that does not override it is
    // cloned as a plain Widget.
    Widget* copy = createCloneInstance();
    copy->copyProperties(this);
    cloneChildren(this, copy, this);
    return copy;
}

}  // namespace engine::ui
