/*
 * Builds sprite-frame animations out of autoreleased, reference-counted objects. An Animation
 * retains its frames and each frame retains its picture, so callers may drop their own references
 * once a frame has been added. Frames enter through addFrame(), which also keeps the running unit
 * total that getDuration() multiplies by the unit length.
 */
#include "engine/actions/Animation.h"

#include "engine/image/SpriteFrame.h"

namespace engine {

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits, const ValueMap& userInfo) {
    auto* f = new AnimationFrame();
    if (frame != nullptr) frame->retain();
    f->frame_ = frame;
    f->delayUnits_ = delayUnits;
    f->userInfo_ = userInfo;
    f->autorelease();
    return f;
}

AnimationFrame::~AnimationFrame() { safeRelease(frame_); }

AnimationFrame* AnimationFrame::clone() const { return create(frame_, delayUnits_, userInfo_); }

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    // Each picture becomes a frame of one unit: three pictures at 0.1 s per unit make a loop of
    // 0.3 s.
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

Animation* Animation::create(const std::vector<AnimationFrame*>& frames, float delayPerUnit, unsigned loops) {
    Animation* animation = create();
    for (AnimationFrame* frame : frames) animation->addFrame(frame);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

Animation::~Animation() {
    for (AnimationFrame* frame : frames_) frame->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) { addFrame(AnimationFrame::create(frame, 1.f)); }

void Animation::addFrame(AnimationFrame* frame) {
    // A null frame is skipped and adds no units, so frames_ holds no null and the destructor can
    // release without checking.
    if (frame == nullptr) return;
    frame->retain();
    frames_.push_back(frame);
    totalDelayUnits_ += frame->getDelayUnits();
}

Animation* Animation::clone() const {
    std::vector<AnimationFrame*> copies;
    // The copies are new frame objects that still share the pictures; create() retains them.
    for (AnimationFrame* frame : frames_) copies.push_back(frame->clone());
    Animation* copy = create(copies, delayPerUnit_, loops_);
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return copy;
}

}  // namespace engine
