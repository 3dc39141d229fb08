// A sprite-frame animation for nine-slice sprites: the frame animation's timing, with each frame
// put on the nine-slice sprite (with zero cap insets).
#pragma once

#include "engine/actions/Animate.h"

class AnimateScale9Sprite : public engine::Animate {
public:
    // Null (with an assertion line in the log) for a null animation.
    static AnimateScale9Sprite* create(engine::Animation* animation);

    AnimateScale9Sprite* clone() const override;
    // The frames in reverse order, with the same delay per unit, loops and restore flag.
    AnimateScale9Sprite* reverse() const override;

protected:
    engine::SpriteFrame* readFrame(engine::Node* target) const override;
    void showFrame(engine::Node* target, engine::SpriteFrame* frame) override;
};
