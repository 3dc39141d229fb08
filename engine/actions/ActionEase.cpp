/*
 * Runs an interval action under a bent clock: the wrapper counts the time, passes its progress
 * through a curve and hands the result to the inner action's update. The inner action is started
 * and stopped together with the wrapper, but its own step is not called, so its elapsed time does
 * not advance. Two macros generate the factory, copy, reverse and curve of the concrete eases, the
 * second one adding a period. Copying and reversing rest on the inner action: where it gives null,
 * the ease gives null too.
 */
#include "engine/actions/ActionEase.h"

#include "engine/actions/TweenFunction.h"

namespace engine {

ActionEase::~ActionEase() { safeRelease(inner_); }

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) return false;
    initWithDuration(action->getDuration());
    action->retain();
    inner_ = action;
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    // Sets target_ and resets the wrapper's clock; the inner action then records its own starting
    // values, such as MoveBy's start position, from the same node.
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action may be a container with children still running, so the stop has to reach it
    // as well.
    inner_->stop();
    ActionInterval::stop();
}

// With a curve of t squared and t = 0.5 the inner action gets 0.25, so half of the time covers a
// quarter of a move. A curve that leaves the range 0 to 1 carries the inner action past its end
// values for a while; FadeTo and TintTo clamp their results for such cases.
void ActionEase::update(float t) { inner_->update(ease(t)); }


// Each ease: the factory, the copy, the mirrored ease for reverse(), and the curve.
#define QV_DEFINE_EASE(Name, Mirror, Curve)                                                \
    Name* Name::create(ActionInterval* action) {                                           \
        if (action == nullptr) return nullptr;                                             \
        auto* ease = new Name();                                                           \
        ease->initWithAction(action);                                                      \
        ease->autorelease();                                                               \
        return ease;                                                                       \
    }                                                                                      \
    Name* Name::clone() const {                                                            \
        auto* copy = inner_->clone();                                                      \
        return copy ? create(copy) : nullptr;                                              \
    }                                                                                      \
    ActionEase* Name::reverse() const {                                                    \
        auto* reversed = inner_->reverse();                                                \
        return reversed ? static_cast<ActionEase*>(Mirror::create(reversed)) : nullptr;    \
    }                                                                                      \
    float Name::ease(float t) const { return tweenfunc::Curve(t); }

// An In curve is paired with its Out curve because a reversed ease must retrace the same motion.
// Played backwards, the motion at time t stands where it stood at 1 - t, and the reversed inner
// action counts from the other end, so the curve needed is 1 - In(1 - t). For t squared at t =
// 0.25 that is 1 - 0.5625 = 0.4375, the Out value. EaseBounceInOut is its own mirror. A new pair
// has to name each other here, or reversing twice would not return to the first curve.
QV_DEFINE_EASE(EaseQuadraticActionIn, EaseQuadraticActionOut, quadIn)
QV_DEFINE_EASE(EaseQuadraticActionOut, EaseQuadraticActionIn, quadOut)
QV_DEFINE_EASE(EaseSineIn, EaseSineOut, sineIn)
QV_DEFINE_EASE(EaseSineOut, EaseSineIn, sineOut)
QV_DEFINE_EASE(EaseExponentialIn, EaseExponentialOut, expoIn)
QV_DEFINE_EASE(EaseExponentialOut, EaseExponentialIn, expoOut)
QV_DEFINE_EASE(EaseCircleActionIn, EaseCircleActionOut, circIn)
QV_DEFINE_EASE(EaseCircleActionOut, EaseCircleActionIn, circOut)
QV_DEFINE_EASE(EaseBackIn, EaseBackOut, backIn)
QV_DEFINE_EASE(EaseBackOut, EaseBackIn, backOut)
QV_DEFINE_EASE(EaseBounceIn, EaseBounceOut, bounceIn)
QV_DEFINE_EASE(EaseBounceOut, EaseBounceIn, bounceOut)
QV_DEFINE_EASE(EaseBounceInOut, EaseBounceInOut, bounceInOut)

#undef QV_DEFINE_EASE

#define QV_DEFINE_ELASTIC(Name, Mirror, Curve, DefaultPeriod)                                  \
    Name* Name::create(ActionInterval* action) { return create(action, DefaultPeriod); }       \
    Name* Name::create(ActionInterval* action, float period) {                                 \
        if (action == nullptr) return nullptr;                                                 \
        auto* ease = new Name();                                                               \
        ease->initWithAction(action);                                                          \
        ease->period_ = period;                                                                \
        ease->autorelease();                                                                   \
        return ease;                                                                           \
    }                                                                                          \
    Name* Name::clone() const {                                                                \
        auto* copy = inner_->clone();                                                          \
        return copy ? create(copy, period_) : nullptr;                                         \
    }                                                                                          \
    ActionEase* Name::reverse() const {                                                        \
        auto* reversed = inner_->reverse();                                                    \
        return reversed ? static_cast<ActionEase*>(Mirror::create(reversed, period_)) : nullptr; \
    }                                                                                          \
    float Name::ease(float t) const { return tweenfunc::Curve(t, period_); }

QV_DEFINE_ELASTIC(EaseElasticIn, EaseElasticOut, elasticIn, tweenfunc::kElasticPeriod)
QV_DEFINE_ELASTIC(EaseElasticOut, EaseElasticIn, elasticOut, tweenfunc::kElasticPeriod)
QV_DEFINE_ELASTIC(EaseElasticInOut, EaseElasticInOut, elasticInOut, tweenfunc::kElasticPeriod * 1.5f)

#undef QV_DEFINE_ELASTIC

}  // namespace engine
