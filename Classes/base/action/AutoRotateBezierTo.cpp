/*
 * Lets the base class move the node along the curve, then turns it by the direction of the step
 * just made.
 */
#include "base/action/AutoRotateBezierTo.h"

#include "engine/scene/Node.h"

#include <cmath>
#include <numbers>

AutoRotateBezierTo* AutoRotateBezierTo::create(float duration, const engine::BezierConfig& config) {
    auto* action = new AutoRotateBezierTo();
    action->initWithConfig(duration, config);
    // The configuration as it was given, from which clone builds an equal action.
    action->absolute_ = config;
    action->autorelease();
    return action;
}

void AutoRotateBezierTo::update(float t) {
    engine::Node* node = getTarget();
    if (node == nullptr) return;
    const engine::Vec2 before = node->getPosition();
    BezierTo::update(t);
    const engine::Vec2 after = node->getPosition();
    // The rotation is clockwise, hence the inverted y; a node that does not move gets 0.
    const float angle = std::atan2(before.y - after.y, after.x - before.x);
    // A step straight up by 5 gives atan2(-5, 0), so -90 degrees; a step to the right gives 0.
    const auto degrees = static_cast<float>(static_cast<double>(angle * 180.f) / std::numbers::pi);
    node->setRotation(degrees);
}

AutoRotateBezierTo* AutoRotateBezierTo::clone() const { return create(getDuration(), absolute_); }
