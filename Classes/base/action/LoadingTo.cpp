/*
 * Moves a loading bar's percent in a straight line from its value at the start to the target.
 */
#include "base/action/LoadingTo.h"

#include "engine/base/Log.h"
#include "engine/ui/LoadingBar.h"

LoadingTo* LoadingTo::create(float duration, float targetPercent) {
    auto* action = new LoadingTo();
    action->initWithDuration(duration);
    action->target_ = targetPercent;
    action->autorelease();
    return action;
}

void LoadingTo::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(target);
    // Read here and not in create, so the move begins at what the bar shows when the action
    // starts.
    start_ = bar != nullptr ? bar->getPercent() : 0.f;
}

void LoadingTo::update(float t) {
    // From 20 to 80, t = 0.5 gives 20 + 60 * 0.5 = 50.
    if (auto* bar = dynamic_cast<engine::ui::LoadingBar*>(getTarget())) bar->setPercent(start_ + (target_ - start_) * t);
}

LoadingTo* LoadingTo::clone() const { return create(getDuration(), target_); }

LoadingTo* LoadingTo::reverse() const {
    engine::log("Assert failed: LoadingTo::reverse is not supported");
    return nullptr;
}
