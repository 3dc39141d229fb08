/*
 * Checks that an animation shows its sprite frames at the right times, restores the earlier
 * picture and announces frames that carry user info. Both tests cut their frames from one strip
 * texture and step the clock by 0.25 s, so the picture on show can be told from the x of its
 * region.
 */
#include "ActionTestSupport.h"

#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/base/EventDispatcher.h"
#include "engine/image/SpriteFrame.h"
#include "engine/image/Texture2D.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

// Makes a texture of count squares side by side, each 4 by 4, and one sprite frame per square.
std::vector<SpriteFrame*> stripFrames(int count) {
    auto* texture = new Texture2D();
    texture->initWithSize(4 * count, 4);
    texture->autorelease();
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < count; ++i) frames.push_back(SpriteFrame::createWithTexture(texture, Rect(4.f * i, 0, 4, 4)));
    return frames;
}

}  // namespace

// Four frames of 0.25 s, twice, then the picture from before comes back.
TEST_F(ActionTest, SpriteAnimationStepsThroughItsFramesAndRestores) {
    auto strip = stripFrames(5);
    auto* sprite = Sprite::createWithSpriteFrame(strip[4]);
    scene->addChild(sprite);
    Animation* animation = Animation::createWithSpriteFrames({strip[0], strip[1], strip[2], strip[3]}, 0.25f, 2);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(animation));
    // The sprite shows a frame as its region of the strip: frame i starts at x = 4 i.
    std::vector<float> shown;
    for (int i = 0; i < 8; ++i) {
        frames(1, 0.25f);
        shown.push_back(sprite->getSpriteFrame()->getRect().origin.x);
    }
    // Each reading follows a step, so the first is already the second frame, x = 4. The wrap to 0
    // comes at 1 s; at 2 s both loops are over and strip[4], at x = 16, is back.
    EXPECT_EQ(shown, (std::vector<float>{4, 8, 12, 0, 4, 8, 12, 16}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

// Frames carrying user info announce themselves, once per showing, with the target.
TEST_F(ActionTest, FramesWithUserInfoAnnounceThemselves) {
    auto strip = stripFrames(2);
    auto* sprite = Sprite::createWithSpriteFrame(strip[0]);
    scene->addChild(sprite);
    ValueMap info;
    info["sound"] = Value("drop.mp3");
    // Each frame lasts one unit of 0.5 s, so a loop takes 1 s and three loops fill the twelve
    // steps below. Only the second frame has info, hence three announcements.
    Animation* animation = Animation::create({AnimationFrame::create(strip[0], 1.f), AnimationFrame::create(strip[1], 1.f, info)}, 0.5f, 3);
    std::vector<std::string> heard;
    Director::shared().getEventDispatcher()->addCustomEventListener(Animate::FRAME_DISPLAYED_EVENT, [&](EventCustom* e) {
        auto* data = static_cast<AnimationFrameDisplayed*>(e->getUserData());
        EXPECT_EQ(data->target, sprite);
        heard.push_back(data->userInfo->at("sound").asString());
    });
    sprite->runAction(Animate::create(animation));
    frames(12, 0.25f);
    EXPECT_EQ(heard, (std::vector<std::string>{"drop.mp3", "drop.mp3", "drop.mp3"}));
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}
