/*
 * Turns one-off effects into actions: the first step marks the action done and calls update, where
 * each kind does its work. Containers such as Sequence call update directly, without step, so
 * done_ stays false there and the container keeps its own record of what has finished.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/scene/Node.h"

namespace engine {

namespace {
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
}  // namespace

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Cleared on each start, so an action that has run can run again.
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1.f);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* call = new CallFunc();
    call->function_ = std::move(function);
    return autoreleased(call);
}

void CallFunc::update(float) {
    // Calling an empty std::function throws, so a CallFunc made without a function does nothing.
    if (function_) function_();
}

CallFunc* CallFunc::clone() const { return create(function_); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    if (target_) target_->setVisible(!target_->isVisible());
}

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParent();
}

}  // namespace engine
