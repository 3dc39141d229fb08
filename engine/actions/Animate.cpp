/*
 * Plays an animation on a sprite by swapping its sprite frame as progress passes precomputed split
 * times. Initialisation works out those times for a single loop, starting remembers the frame on
 * show, and each update displays the frames that have become due since the last one. Frames with
 * user info also announce themselves through an event, and stopping can put the remembered frame
 * back.
 */
#include "engine/actions/Animate.h"

#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/image/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <cmath>

namespace engine {

const char* const Animate::FRAME_DISPLAYED_EVENT = "animation.frame.displayed";

Animate* Animate::create(Animation* animation) {
    auto* animate = new Animate();
    if (!animate->initWithAnimation(animation)) {
        delete animate;
        return nullptr;
    }
    animate->autorelease();
    return animate;
}

Animate::~Animate() {
    safeRelease(animation_);
    safeRelease(originalFrame_);
    safeRelease(frameDisplayedEvent_);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) {
        log("Assert failed: Animate: argument Animation must be non-nullptr");
        return false;
    }
    const float singleDuration = animation->getDuration();
    // Progress covers all loops together: 2 s per loop and 3 loops make a 6 s action.
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    splitTimes_.clear();
    nextFrame_ = 0;
    setAnimation(animation);
    const float total = animation->getTotalDelayUnits();
    const float unitTime = total > 0.f ? singleDuration / total : 0.f;
    float accumulatedUnits = 0.f;
    for (AnimationFrame* frame : animation->getFrames()) {
        // Each entry is the fraction of one loop at which its frame becomes due. With a 2 s loop,
        // 4 units in total and frames of 1, 1 and 2 units, unitTime is 0.5 and the entries are 0,
        // 0.25 and 0.5.
        splitTimes_.push_back(singleDuration > 0.f ? (accumulatedUnits * unitTime) / singleDuration : 0.f);
        accumulatedUnits += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    if (animation == animation_) return;
    if (animation != nullptr) animation->retain();
    safeRelease(animation_);
    animation_ = animation;
}

SpriteFrame* Animate::readFrame(Node* target) const {
    auto* sprite = dynamic_cast<Sprite*>(target);
    return sprite != nullptr ? sprite->getSpriteFrame() : nullptr;
}

void Animate::showFrame(Node* target, SpriteFrame* frame) {
    if (auto* sprite = dynamic_cast<Sprite*>(target)) sprite->setSpriteFrame(frame);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    SpriteFrame* frame = readFrame(target);
    // Retained before the old one is released, because on a restart both may be the same object.
    if (frame != nullptr) frame->retain();
    safeRelease(originalFrame_);
    originalFrame_ = frame;
    nextFrame_ = 0;
    executedLoops_ = 0;
}

void Animate::stop() {
    // Restoring needs target_, so it is done before the base class stops.
    if (animation_ != nullptr && animation_->getRestoreOriginalFrame() && target_ != nullptr && originalFrame_ != nullptr)
        showFrame(target_, originalFrame_);
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (target_ == nullptr || animation_ == nullptr) return;
    // With 3 loops, t = 0.5 becomes 1.5, which is halfway through loop number 1. At t = 1 the wrap
    // is skipped, since fmod would give 0 and the last frames would not come due.
    if (t < 1.f) {
        t *= static_cast<float>(animation_->getLoops());
        const auto loopNumber = static_cast<unsigned>(t);
        if (loopNumber > executedLoops_) {
            nextFrame_ = 0;
            ++executedLoops_;
        }
        t = std::fmod(t, 1.f);
    }
    const auto& frames = animation_->getFrames();
    const int count = static_cast<int>(frames.size());
    for (int i = nextFrame_; i < count; ++i) {
        // One long step can make several frames due; each is set and announced in turn, and the
        // last stays visible.
        if (splitTimes_[static_cast<size_t>(i)] > t) break;
        AnimationFrame* frame = frames[static_cast<size_t>(i)];
        showFrame(target_, frame->getSpriteFrame());
        nextFrame_ = i + 1;
        if (!frame->getUserInfo().empty()) {
            // One event object, reused for every announcement of this action.
            if (frameDisplayedEvent_ == nullptr) frameDisplayedEvent_ = new EventCustom(FRAME_DISPLAYED_EVENT);
            // The data is overwritten by the next announcement, so a listener must copy what it
            // wants to keep.
            frameDisplayedData_.target = target_;
            frameDisplayedData_.userInfo = &frame->getUserInfo();
            frameDisplayedEvent_->setUserData(&frameDisplayedData_);
            Director::shared().getEventDispatcher()->dispatchEvent(frameDisplayedEvent_);
            // A listener may have ended the action, leaving no target for the remaining frames.
            if (target_ == nullptr) return;
        }
    }
}

Animation* Animate::reversedAnimation() const {
    std::vector<AnimationFrame*> reversed;
    const auto& frames = animation_->getFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) reversed.push_back((*it)->clone());
    Animation* animation = Animation::create(reversed, animation_->getDelayPerUnit(), animation_->getLoops());
    animation->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return animation;
}

// Going through create recomputes the split times and copies no playback state; animation_ must
// not be null.
Animate* Animate::clone() const { return create(animation_->clone()); }

Animate* Animate::reverse() const { return create(reversedAnimation()); }

}  // namespace engine
