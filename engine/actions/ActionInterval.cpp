/*
 * Plays timed actions: step adds the frame time to elapsed_, turns it into a progress from 0 to 1
 * and passes that to update, which subclasses map to a node property or to child actions. Starting
 * values are read in startWithTarget, so an action can be created long before it runs. Sequence,
 * Spawn and Repeat drive their children through update, while RepeatForever steps its child.
 * Containers retain children on creation and release them when destroyed. A child may remove the
 * node and so stop its container in mid-update, hence the checks of target_ after a child has run.
 */
#include "engine/actions/ActionInterval.h"

#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Frame times are summed in single precision; without this slack a 1 s action stepped by
// ten 0.1 s frames could miss its last frame by a rounding error.
constexpr float kTimeSlack = 1e-5f;

// Gives the creator's reference to the autorelease pool, so whoever keeps the action must retain
// it, as the containers do with their children.
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

// An empty list fails as well. Because nulls are caught here, clone and reverse of the containers
// can pass on their children's results unchecked: one child without a copy makes the whole copy
// null.
template <typename T>
bool allPresent(const std::vector<T*>& actions) {
    return !actions.empty() && std::all_of(actions.begin(), actions.end(), [](T* a) { return a != nullptr; });
}

}  // namespace

// ---- ActionInterval ----

bool ActionInterval::initWithDuration(float duration) {
    // A negative duration becomes 0, which makes the action done from the start and its progress
    // 1.
    duration_ = std::max(0.f, duration);
    elapsed_ = 0.f;
    return true;
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeSlack >= duration_; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.f;
}

float ActionInterval::getProgress() const {
    // Tested before the division so that a zero duration is never a divisor, and so that the last
    // frame gives exactly 1: 0.999995 s of a 1 s action already counts as done through the slack.
    if (isDone()) return 1.f;
    return std::clamp(elapsed_ / duration_, 0.f, 1.f);
}

void ActionInterval::step(float dt) {
    // Not capped at the duration: RepeatForever reads the excess and carries it into the next
    // loop.
    elapsed_ += dt;
    update(getProgress());
}

// ---- Sequence ----

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    if (!allPresent(actions)) return nullptr;
    auto* sequence = new Sequence();
    float start = 0.f;
    for (auto* action : actions) {
        action->retain();
        // Each slot stores the sum of the durations before it: children of 1, 0 and 2 s start at
        // 0, 1 and 1, and the sequence lasts 3 s.
        sequence->slots_.push_back({action, start});
        start += action->getDuration();
    }
    sequence->initWithDuration(start);
    return autoreleased(sequence);
}

Sequence::~Sequence() {
    for (auto& slot : slots_) slot.action->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The children are not started here but when their time comes, so a later MoveTo measures its
    // way from where the earlier children left the node.
    for (auto& slot : slots_) slot.started = slot.finished = false;
}

void Sequence::stop() {
    // Finished children were stopped by update and later ones have not been started, so just the
    // child in mid-run is left to stop.
    for (auto& slot : slots_)
        if (slot.started && !slot.finished) slot.action->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    Node* target = target_;
    // For children of 1, 0 and 2 s and t = 0.5, now is 1.5: the first two slots are finished in
    // this call if they were not before, and the third is started and gets (1.5 - 1) / 2 = 0.25. A
    // long frame therefore still runs every child it passes, in order.
    const float now = t * duration_;
    for (auto& slot : slots_) {
        const float length = slot.action->getDuration();
        // At t = 1 all slots count as reached, whatever rounding did to the summed start times. An
        // instant child has length 0 and is reached as soon as its start is.
        const bool reached = t >= 1.f || now + kTimeSlack >= slot.start + length;
        if (!reached && now < slot.start) break;
        if (!slot.started) {
            slot.started = true;
            slot.action->startWithTarget(target);
        }
        if (slot.finished) continue;
        if (reached) {
            // The end state must be applied before stop, which clears the child's target.
            slot.action->update(1.f);
            slot.action->stop();
            slot.finished = true;
            // A step may remove the node (RemoveSelf), which stops this sequence.
            if (target_ == nullptr) return;
        } else {
            slot.action->update(length > 0.f ? (now - slot.start) / length : 1.f);
            break;
        }
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& slot : slots_) copies.push_back(slot.action->clone());
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    // Both the order and each child are reversed. A child without a reverse, such as RemoveSelf,
    // makes the result null.
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) reversed.push_back(it->action->reverse());
    return create(reversed);
}

// ---- Spawn ----

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    if (!allPresent(actions)) return nullptr;
    auto* spawn = new Spawn();
    float longest = 0.f;
    for (auto* action : actions) {
        action->retain();
        spawn->slots_.push_back({action});
        longest = std::max(longest, action->getDuration());
    }
    spawn->initWithDuration(longest);
    return autoreleased(spawn);
}

Spawn::~Spawn() {
    for (auto& slot : slots_) slot.action->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (auto& slot : slots_) {
        slot.finished = false;
        // Unlike in a Sequence, all children start together and read the node's state before any
        // of them has changed it through update.
        slot.action->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (auto& slot : slots_)
        if (!slot.finished) slot.action->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const float now = t * duration_;
    for (auto& slot : slots_) {
        if (slot.finished) continue;
        const float length = slot.action->getDuration();
        // Shorter children end early: with children of 1 and 4 s and t = 0.5, now is 2, so the
        // first is finished and the second gets 2 / 4 = 0.5.
        if (t >= 1.f || now + kTimeSlack >= length) {
            slot.action->update(1.f);
            slot.action->stop();
            slot.finished = true;
            // The child has removed the node, and stop has already dealt with the children that
            // were still running.
            if (target_ == nullptr) return;
        } else {
            slot.action->update(now / length);
        }
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& slot : slots_) copies.push_back(slot.action->clone());
    return create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& slot : slots_) reversed.push_back(slot.action->reverse());
    return create(reversed);
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (action == nullptr || times == 0) return nullptr;
    auto* repeat = new Repeat();
    action->retain();
    repeat->inner_ = action;
    repeat->times_ = times;
    repeat->initWithDuration(action->getDuration() * static_cast<float>(times));
    return autoreleased(repeat);
}

Repeat::~Repeat() { inner_->release(); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = true;
    inner_->startWithTarget(target);
}

void Repeat::stop() {
    // Update stops the inner action at the end of each loop, so after the last loop there is
    // nothing left to stop.
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    Node* target = target_;
    // Progress counted in loops: for 3 times and t = 0.5 it is 1.5, so one loop is completed, the
    // inner action is restarted and the line after the while gives it 0.5. A long frame completes
    // several loops in one call.
    const float loops = t >= 1.f ? static_cast<float>(times_) : std::max(0.f, t) * static_cast<float>(times_);
    // The slack lets a loop end that rounding left just short, and the minimum keeps the count
    // within times_.
    const unsigned whole = std::min(times_, static_cast<unsigned>(std::floor(loops + kTimeSlack)));
    while (completed_ < whole) {
        inner_->update(1.f);
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
        // The inner action may have removed the node; starting it again would run it on a node
        // this action has let go.
        if (target_ == nullptr) return;
        if (completed_ < times_) {
            inner_->startWithTarget(target);
            innerRunning_ = true;
        }
    }
    // When the slack ended a loop early the difference is slightly negative, for example 0.999995
    // - 1, and is raised to 0.
    if (completed_ < times_) inner_->update(std::max(0.f, loops - static_cast<float>(completed_)));
}

Repeat* Repeat::clone() const {
    auto* copy = inner_->clone();
    return copy ? create(copy, times_) : nullptr;
}

Repeat* Repeat::reverse() const {
    auto* reversed = inner_->reverse();
    return reversed ? create(reversed, times_) : nullptr;
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (action == nullptr) return nullptr;
    auto* forever = new RepeatForever();
    action->retain();
    forever->inner_ = action;
    forever->initWithDuration(action->getDuration());
    return autoreleased(forever);
}

RepeatForever::~RepeatForever() { inner_->release(); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    // Remembered before the inner step, which can stop this action and clear target_.
    Node* target = target_;
    inner_->step(dt);
    // An inner action of zero length restarts once per frame instead of spinning here.
    if (inner_->isDone() && target_ != nullptr) {
        // Time beyond the end goes to the next loop, so the rhythm does not drift: a 1 s action at
        // 1.05 s restarts and is stepped by 0.05 s. It has to be read before the restart, which
        // resets the elapsed time. The fmod drops whole loops, so a 0.1 s action at 0.35 s has
        // 0.25 s over and resumes at 0.05 s.
        const float overshoot = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target);
        if (overshoot > kTimeSlack && inner_->getDuration() > 0.f)
            inner_->step(std::fmod(overshoot, inner_->getDuration()));
    }
}

RepeatForever* RepeatForever::clone() const {
    auto* copy = inner_->clone();
    return copy ? create(copy) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    auto* reversed = inner_->reverse();
    return reversed ? create(reversed) : nullptr;
}

// ---- DelayTime ----

DelayTime* DelayTime::create(float duration) {
    auto* delay = new DelayTime();
    delay->initWithDuration(duration);
    return autoreleased(delay);
}

DelayTime* DelayTime::clone() const { return create(duration_); }
DelayTime* DelayTime::reverse() const { return create(duration_); }

// ---- MoveBy / MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* move = new MoveBy();
    move->initWithDuration(duration);
    move->delta_ = delta;
    return autoreleased(move);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

// Moves made by others while this runs are kept, so two moves on one node add up.
void MoveBy::update(float t) {
    if (target_ == nullptr) return;
    const Vec2 current = target_->getPosition();
    // Whatever moved the node since the last update shifts the start by the same amount. With a
    // delta of 10, t = 0.5 puts a node from 0 to 5; if another action then pushes it to 8, start_
    // becomes 3 and t = 0.6 gives 9.
    start_ += current - previous_;
    const Vec2 next = start_ + delta_ * t;
    target_->setPosition(next);
    previous_ = next;
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, Vec2(-delta_.x, -delta_.y)); }

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* move = new MoveTo();
    move->initWithDuration(duration);
    move->end_ = position;
    return autoreleased(move);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The way to go is known only now, so clone hands on end_ and not delta_.
    delta_ = end_ - target->getPosition();
}

MoveTo* MoveTo::clone() const { return create(duration_, end_); }

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* scale = new ScaleTo();
    scale->initWithDuration(duration);
    scale->endX_ = scaleX;
    scale->endY_ = scaleY;
    return autoreleased(scale);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
    if (target_ == nullptr) return;
    target_->setScaleX(startX_ + deltaX_ * t);
    target_->setScaleY(startY_ + deltaY_ * t);
}

ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* scale = new ScaleBy();
    scale->initWithDuration(duration);
    scale->endX_ = scaleX;
    scale->endY_ = scaleY;
    return autoreleased(scale);
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // Here endX_ and endY_ are factors, not final scales: a node at scale 2 with factor 1.5 gets a
    // delta of 1 and ends at 3.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

ScaleBy* ScaleBy::clone() const { return create(duration_, endX_, endY_); }

ScaleBy* ScaleBy::reverse() const {
    // A scale of zero has no factor that undoes it, so there is no reverse.
    if (endX_ == 0.f || endY_ == 0.f) return nullptr;
    return create(duration_, 1.f / endX_, 1.f / endY_);
}

// ---- Fades ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* fade = new FadeTo();
    fade->initWithDuration(duration);
    fade->to_ = opacity;
    return autoreleased(fade);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_ == nullptr) return;
    const float value = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * t;
    // Rounded to the nearest step, so 255 to 0 at t = 0.5 gives 127.5 and then 128. The clamp
    // matters when an ease passes a t outside 0 to 1, since such a value would not fit in uint8_t.
    target_->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(value, 0.f, 255.f))));
}

FadeTo* FadeTo::clone() const { return create(duration_, to_); }

FadeIn* FadeIn::create(float duration) {
    auto* fade = new FadeIn();
    fade->initWithDuration(duration);
    fade->to_ = 255;
    return autoreleased(fade);
}

FadeIn* FadeIn::clone() const { return create(duration_); }
// The reverse fades to 0, not back to the opacity the node had before the fade.
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* fade = new FadeOut();
    fade->initWithDuration(duration);
    fade->to_ = 0;
    return autoreleased(fade);
}

FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

// ---- Rotations ----

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* rotate = new RotateTo();
    rotate->initWithDuration(duration);
    rotate->end_ = degrees;
    return autoreleased(rotate);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.f);
    // Picks the shorter way round: from 350 to 10 degrees the difference is -340, which becomes
    // +20, so the node turns on to 370, the same direction as 10. A difference of exactly 180
    // keeps its sign.
    delta_ = std::fmod(end_ - start_, 360.f);
    if (delta_ > 180.f) delta_ -= 360.f;
    if (delta_ < -180.f) delta_ += 360.f;
}

void RotateTo::update(float t) {
    if (target_ != nullptr) target_->setRotation(start_ + delta_ * t);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* rotate = new RotateBy();
    rotate->initWithDuration(duration);
    rotate->delta_ = degrees;
    return autoreleased(rotate);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Neither the start nor the delta is reduced to one turn, so a delta of 720 makes two full
    // turns.
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_ != nullptr) target_->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

// ---- TintTo ----

TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* tint = new TintTo();
    tint->initWithDuration(duration);
    tint->to_ = color;
    return autoreleased(tint);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_ == nullptr) return;
    // Mixes one channel in float, where the difference may be negative, with the rounding and
    // clamp of FadeTo.
    auto mix = [t](uint8_t from, uint8_t to) {
        const float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 255.f)));
    };
    target_->setColor(Color3B(mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)));
}

TintTo* TintTo::clone() const { return create(duration_, to_); }

// ---- Bézier ----

float BezierBy::bezierAt(float a, float b, float c, float d, float t) {
    // Cubic Bézier for one coordinate: t = 0 gives a, t = 1 gives d, and b and c pull the path
    // between them without generally lying on it.
    const float u = 1.f - t;
    return u * u * u * a + 3.f * t * u * u * b + 3.f * t * t * u * c + t * t * t * d;
}

bool BezierBy::initWithConfig(float duration, const BezierConfig& config) {
    initWithDuration(duration);
    config_ = config;
    return true;
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* bezier = new BezierBy();
    bezier->initWithConfig(duration, config);
    return autoreleased(bezier);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void BezierBy::update(float t) {
    if (target_ == nullptr) return;
    // The first point is 0 because the curve is relative to start_, which is added below.
    const float x = bezierAt(0.f, config_.controlPoint_1.x, config_.controlPoint_2.x, config_.endPosition.x, t);
    const float y = bezierAt(0.f, config_.controlPoint_1.y, config_.controlPoint_2.y, config_.endPosition.y, t);
    const Vec2 current = target_->getPosition();
    // As in MoveBy, moves made by others since the last update are kept by shifting the start.
    start_ += current - previous_;
    const Vec2 next = start_ + Vec2(x, y);
    target_->setPosition(next);
    previous_ = next;
}

BezierBy* BezierBy::clone() const { return create(duration_, config_); }

BezierBy* BezierBy::reverse() const {
    // The same curve walked backwards, still relative to where the reversed action starts.
    const Vec2 end = config_.endPosition;
    BezierConfig back;
    // The points 0, c1, c2, end are taken in the opposite order and measured from end. With x
    // values 10, 30 and 40 the new ones are -10, -30 and -40, which lead from the old end back to
    // the old start.
    back.controlPoint_1 = config_.controlPoint_2 - end;
    back.controlPoint_2 = config_.controlPoint_1 - end;
    back.endPosition = Vec2(-end.x, -end.y);
    return create(duration_, back);
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* bezier = new BezierTo();
    bezier->initWithConfig(duration, config);
    // Kept apart because each start overwrites config_ with offsets from the node's position; a
    // restart or a copy needs the original absolute points.
    bezier->absolute_ = config;
    return autoreleased(bezier);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    const Vec2 from = target->getPosition();
    // Turns the absolute points into offsets, which BezierBy's update adds to the start: an end at
    // x = 100 for a node at 30 becomes 70.
    config_.controlPoint_1 = absolute_.controlPoint_1 - from;
    config_.controlPoint_2 = absolute_.controlPoint_2 - from;
    config_.endPosition = absolute_.endPosition - from;
}

BezierTo* BezierTo::clone() const { return create(duration_, absolute_); }

}  // namespace engine
