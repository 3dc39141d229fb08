/*
 * Keeps a tree of reference-counted nodes and carries entry, exit, timers, actions and drawing
 * through it. A parent retains its children in a list that stays sorted, so visit and
 * collectDrawOrder can walk it without sorting first. Adding a child to a running parent sends
 * onEnter down the new subtree; detaching a running one sends the exit hooks, then cleanup if
 * asked, before the parent's reference is dropped. Timers, actions and listeners are held by the
 * Director's services with the node as target, so pause, resume and the destructor must address
 * all three services.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

// scheduleUpdate and unscheduleUpdate meet through this key, so a caller's own timer on the same
// node must use a different one.
const char* const UPDATE_KEY = "__update";

// The first number handed out is 1, so a node that was never inserted keeps its initial 0.
unsigned long long nextOrderOfArrival() {
    static unsigned long long counter = 0;  // main thread only, like every node
    return ++counter;
}

// Arrival numbers are unique among inserted nodes, so two siblings never tie and their order is
// fully determined.
bool drawnBefore(const Node* x, const Node* y) {
    if (x->getLocalZOrder() != y->getLocalZOrder()) {
        return x->getLocalZOrder() < y->getLocalZOrder();
    }
    return x->getOrderOfArrival() < y->getOrderOfArrival();
}

}  // namespace

Node::Node() = default;

// The new node is already autoreleased when the caller gets it: add it to a parent or retain it to
// keep it.
Node* Node::create() {
    auto* node = new Node();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool Node::init() {
    return true;
}

// Children held elsewhere outlive this node, so their parent link is cleared before the reference
// goes. No exit hook or cleanup is sent to them from here.
Node::~Node() {
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    safeRelease(userObject_);
    // Nothing may keep calling a node that no longer exists (a new node can reuse its address).
    Director& director = Director::shared();
    director.getScheduler()->unscheduleAllForTarget(this);
    director.getActionManager()->removeAllActionsFromTarget(this);
    director.getEventDispatcher()->removeEventListenersForTarget(this);
}

// Retaining the new object before releasing the old one keeps it alive when both are the same
// object. Null just clears the slot.
void Node::setUserObject(Ref* object) {
    if (object) {
        object->retain();
    }
    safeRelease(userObject_);
    userObject_ = object;
}

// ---- Children ----

void Node::insertChild(Node* child, int localZOrder) {
    // Both sort keys must be set before the search below, because drawnBefore reads them from the
    // child.
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival();
    // The newest arrival goes after every sibling of the same z-order.
    auto position = std::upper_bound(children_.begin(), children_.end(), child, drawnBefore);
    // With siblings of z-order 0, 0 and 5, a new child of z-order 0 lands at index 2, before the
    // 5.
    children_.insert(position, child);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("Node: addChild with a null child");
        return;
    }
    // A node has one parent at a time: to move it, remove it from the old parent first, without
    // cleanup if its timers and actions should survive.
    if (child->parent_ || child == this) {
        log("Node: addChild of a node that already has a parent");
        return;
    }
    child->retain();
    // -1 stands for "no tag given" and leaves the child's present tag alone.
    if (tag != -1) {
        child->tag_ = tag;
    }
    insertChild(child, localZOrder);
    // The link must be in place before onEnter, so that the child's hook can already reach its
    // parent.
    child->parent_ = this;
    if (running_) {
        child->onEnter();
        // A child added while its parent's entry transition runs finishes with the parent.
        if (transitionFinished_) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        log("Node: addChild with a null child");
        return;
    }
    child->setName(name);
    addChild(child, localZOrder, -1);
}

// The caller must already have taken the child out of children_; this part only sends the hooks
// and gives up the reference.
void Node::detachChild(Node* child, bool cleanup) {
    // The exit hooks run while parent_ is still set, so they can use the parent. A child that is
    // not running gets neither hook.
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the timers and actions stay registered but paused by onExit, and the resume
    // in a later onEnter continues them.
    if (cleanup) {
        child->cleanup();
    }
    child->parent_ = nullptr;
    // Comes last, since it may destroy the child.
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (!child || it == children_.end()) {
        return;
    }
    // Out of the list first, so that hooks running during the removal see a consistent parent.
    children_.erase(it);
    detachChild(child, cleanup);
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) {
        parent_->removeChild(this, cleanup);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> removed;
    // The swap empties children_ before any hook runs, so a child that a hook adds goes into the
    // fresh list and is not removed by this loop.
    removed.swap(children_);
    for (Node* child : removed) {
        detachChild(child, cleanup);
    }
}

// Looks at direct children only. When names repeat, the first in draw order wins.
Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child->name_ == name) {
            return child;
        }
    }
    return nullptr;
}

// Searching for -1 finds the first child that never got a tag, as that is the initial value.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

// Setting the same z-order again still moves the node: with A and B both at 0, A.setLocalZOrder(0)
// gives B, A. No lifecycle hook runs.
void Node::setLocalZOrder(int z) {
    if (!parent_) {
        localZOrder_ = z;
        return;
    }
    auto& siblings = parent_->children_;
    // The node must leave the list before its keys change, because the binary search in
    // insertChild relies on sorted siblings.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->insertChild(this, z);
}

// ---- Lifecycle ----

void Node::onEnter() {
    // Set before the children are visited, so a child added by a hook is entered at once by
    // addChild.
    running_ = true;
    transitionFinished_ = false;
    // A copy: a child's hook may add or remove siblings.
    const std::vector<Node*> children = children_;
    // The copy holds bare pointers; without these references a hook that removes a sibling could
    // destroy it before the loop gets there.
    for (Node* child : children) {
        child->retain();
    }
    for (Node* child : children) {
        // Skips a child that a hook has moved away, and one that addChild has already entered
        // after a removal and re-adding.
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
        child->release();
    }
    // Own timers, actions and listeners start only after the children have entered. This also
    // clears a pause made before entry.
    resume();
}

void Node::onEnterTransitionDidFinish() {
    // Set first, so that a child added by one of the hooks below gets its own call from addChild.
    transitionFinished_ = true;
    const std::vector<Node*> children = children_;
    for (Node* child : children) {
        child->retain();
    }
    for (Node* child : children) {
        if (child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
        child->release();
    }
}

// Only passes the notice down: the node stays running until onExit.
void Node::onExitTransitionDidStart() {
    const std::vector<Node*> children = children_;
    for (Node* child : children) {
        child->retain();
    }
    for (Node* child : children) {
        if (child->parent_ == this) {
            child->onExitTransitionDidStart();
        }
        child->release();
    }
}

// Mirrors onEnter: this node is paused first, then its children leave. With running_ already
// false, a child added by an exit hook is not entered.
void Node::onExit() {
    pause();
    running_ = false;
    const std::vector<Node*> children = children_;
    for (Node* child : children) {
        child->retain();
    }
    for (Node* child : children) {
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
        child->release();
    }
}

// Walks children_ itself, not a copy, so an override must not add or remove siblings here.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    Director::shared().getEventDispatcher()->removeEventListenersForTarget(this);
    for (Node* child : children_) {
        child->cleanup();
    }
}

// ---- Scheduling and actions ----

void Node::update(float) {}

void Node::scheduleUpdate() {
    // The callback holds a bare this and no reference; the destructor's unscheduling is what keeps
    // it from outliving the node. Scheduled before entry, it starts paused and waits for the
    // resume in onEnter.
    Director::shared().getScheduler()->schedule([this](float dt) { update(dt); }, this, 0.f, !running_ || paused_,
                                                UPDATE_KEY);
}

void Node::unscheduleUpdate() {
    unschedule(UPDATE_KEY);
}

void Node::schedule(SchedulerFunc callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay, const std::string& key) {
    Director::shared().getScheduler()->schedule(std::move(callback), this, interval, repeat, delay, !running_ || paused_,
                                                key);
}

void Node::scheduleOnce(SchedulerFunc callback, float delay, const std::string& key) {
    // Repeat 0 asks for no further calls after the first, so only the delay matters and the
    // interval is 0.
    schedule(std::move(callback), 0.f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    Director::shared().getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::shared().getScheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() {
    Scheduler* scheduler = Director::shared().getScheduler();
    // Read before the timers go, because unscheduling may drop the scheduler's pause mark along
    // with them.
    const bool wasPaused = scheduler->isTargetPaused(this);
    scheduler->unscheduleAllForTarget(this);
    if (wasPaused) {
        scheduler->pauseTarget(this);  // the node itself is still paused
    }
}

// An action given to a node that is off display or paused is added paused and starts with resume.
// Null is passed back without effect.
Action* Node::runAction(Action* action) {
    if (action) {
        Director::shared().getActionManager()->addAction(action, this, !running_ || paused_);
    }
    return action;
}

void Node::stopAllActions() {
    Director::shared().getActionManager()->removeAllActionsFromTarget(this);
}

// The action alone identifies what to stop; unlike stopActionByTag, this node is not passed as
// target.
void Node::stopAction(Action* action) {
    Director::shared().getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    Director::shared().getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return Director::shared().getActionManager()->getActionByTag(tag, const_cast<Node*>(this));
}

size_t Node::getNumberOfRunningActions() const {
    return Director::shared().getActionManager()->getNumberOfRunningActionsInTarget(const_cast<Node*>(this));
}

void Node::pause() {
    paused_ = true;
    Director& director = Director::shared();
    director.getScheduler()->pauseTarget(this);
    director.getActionManager()->pauseTarget(this);
    director.getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    paused_ = false;
    Director& director = Director::shared();
    director.getScheduler()->resumeTarget(this);
    director.getActionManager()->resumeTarget(this);
    director.getEventDispatcher()->resumeEventListenersForTarget(this);
}

// ---- Visual state ----

void Node::setPosition(const Vec2& position) {
    position_ = position;
}

Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

// Climbs until a parent does not cascade. The product is computed as int and rounded down: 128
// under a cascading parent of 128 gives 16384 / 255 = 64.
uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) {
        return static_cast<uint8_t>(opacity_ * parent_->getDisplayedOpacity() / 255);
    }
    return opacity_;
}

// Works like getDisplayedOpacity, channel by channel, but with its own cascade switch.
Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        const Color3B parent = parent_->getDisplayedColor();
        return {static_cast<uint8_t>(color_.r * parent.r / 255), static_cast<uint8_t>(color_.g * parent.g / 255),
                static_cast<uint8_t>(color_.b * parent.b / 255)};
    }
    return color_;
}

// Covers this node's content size only; children reaching outside it do not count.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0.f, 0.f, contentSize_.width, contentSize_.height));
}

AffineTransform Node::getNodeToParentTransform() const {
    // Move the anchor point to the origin, scale, rotate, then move to the position.
    const Vec2 anchor = getAnchorPointInPoints();
    // The rightmost factor applies first. With a 100 x 100 content size, anchor (0.5, 0.5), scale
    // 2, no rotation and position (300, 200), the corner (0, 0) goes to (-50, -50), (-100, -100)
    // and then (200, 100).
    return AffineTransform::translation(position_.x, position_.y) * AffineTransform::rotationClockwise(rotation_) *
           AffineTransform::scaling(scaleX_, scaleY_) * AffineTransform::translation(-anchor.x, -anchor.y);
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform transform = getNodeToParentTransform();
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
        // Each ancestor goes on the left, so it acts after everything below it.
        transform = ancestor->getNodeToParentTransform() * transform;
    }
    return transform;
}

// Needs a non-zero scale on the node and its ancestors, as a flattened transform has no inverse.
AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// ---- Drawing hooks ----

void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

// The caller supplies the accumulated transform and opacity, so nothing is looked up through
// parent_. An invisible node hides its whole subtree.
void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    if (!visible_) {
        return;
    }
    const AffineTransform transform = parentTransform * getNodeToParentTransform();
    const uint8_t displayed = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    // Without cascading, children restart at 255, which also cuts off any fade coming from above
    // this node.
    const uint8_t childOpacity = cascadeOpacity_ ? displayed : 255;
    size_t i = 0;
    // Sorting puts the negative z-orders at the front; the second loop continues from the same
    // index, so no child is drawn twice.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->visit(renderer, transform, childOpacity);
    }
    // draw gets the parent's opacity, not the combined one, so an override has to apply the node's
    // own opacity itself.
    draw(renderer, transform, parentOpacity);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, transform, childOpacity);
    }
}

// Must keep the same visibility test and child order as visit, or the collected order would differ
// from what is on screen.
void Node::collectDrawOrder(std::vector<Node*>& out) {
    if (!visible_) {
        return;
    }
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->collectDrawOrder(out);
    }
    out.push_back(this);
    for (; i < children_.size(); ++i) {
        children_[i]->collectDrawOrder(out);
    }
}

}  // namespace engine
