/*
 * Redirects the reading and showing of frames to a nine-slice sprite and leaves the timing to the
 * base class.
 */
#include "base/action/AnimateScale9Sprite.h"

#include "engine/scene/Scale9Sprite.h"

AnimateScale9Sprite* AnimateScale9Sprite::create(engine::Animation* animation) {
    auto* action = new AnimateScale9Sprite();
    if (!action->initWithAnimation(animation)) {
        // The action is not in the autorelease pool yet, so it is deleted directly.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

engine::SpriteFrame* AnimateScale9Sprite::readFrame(engine::Node* target) const {
    auto* sprite = dynamic_cast<engine::Scale9Sprite*>(target);
    return sprite != nullptr ? sprite->getSpriteFrame() : nullptr;
}

void AnimateScale9Sprite::showFrame(engine::Node* target, engine::SpriteFrame* frame) {
    // A target of another kind is left untouched.
    if (auto* sprite = dynamic_cast<engine::Scale9Sprite*>(target)) sprite->setSpriteFrame(frame, engine::Rect());
}

// The animation is cloned as well, so the copy does not share it with this action.
AnimateScale9Sprite* AnimateScale9Sprite::clone() const { return create(getAnimation()->clone()); }

AnimateScale9Sprite* AnimateScale9Sprite::reverse() const { return create(reversedAnimation()); }
