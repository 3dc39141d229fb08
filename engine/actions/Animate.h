// Plays an animation on a sprite: its duration is one loop times the loop count; each frame
// appears when the progress passes its share of the loop. A frame with user info announces
// itself through the custom event FRAME_DISPLAYED_EVENT (user data: AnimationFrameDisplayed).
// Subclasses show the frames on other node kinds by overriding the two frame hooks.
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animation.h"

#include <vector>

namespace engine {

class EventCustom;
class SpriteFrame;

struct AnimationFrameDisplayed {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

class Animate : public ActionInterval {
public:
    static const char* const FRAME_DISPLAYED_EVENT;

    // Null (with a log line) for a null animation.
    static Animate* create(Animation* animation);
    ~Animate() override;

    bool initWithAnimation(Animation* animation);
    void setAnimation(Animation* animation);
    Animation* getAnimation() const { return animation_; }
    const std::vector<float>& getSplitTimes() const { return splitTimes_; }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animate* clone() const override;
    Animate* reverse() const override;

protected:
    // The frame the target shows now, and showing a frame on it.
    virtual SpriteFrame* readFrame(Node* target) const;
    virtual void showFrame(Node* target, SpriteFrame* frame);
    // The reversed animation, for reverse() in subclasses.
    Animation* reversedAnimation() const;

    Animation* animation_ = nullptr;
    std::vector<float> splitTimes_;
    int nextFrame_ = 0;
    unsigned executedLoops_ = 0;
    SpriteFrame* originalFrame_ = nullptr;
    EventCustom* frameDisplayedEvent_ = nullptr;
    AnimationFrameDisplayed frameDisplayedData_;
};

}  // namespace engine
