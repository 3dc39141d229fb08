/*
 * Runs the custom actions for score text, loading bars, curved flight and nine-slice frame
 * animation on real nodes, and compares what the nodes show at chosen times. The fixture gives a
 * test a freshly reset director with a running scene and collects log lines, which is how refused
 * operations are checked. Time passes only through the director's main loop, called directly or
 * through advance(). Table-driven tests call SetUp() again for each case, so that no node or
 * action of the case before is left in the scene.
 */
#include "base/action/AnimateScale9Sprite.h"
#include "base/action/AutoRotateBezierTo.h"
#include "base/action/LoadingTo.h"
#include "base/action/ScoreAction.h"

#include "engine/actions/Animation.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/image/SpriteFrame.h"
#include "engine/image/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace engine;

namespace {

class CustomActionTest : public ::testing::Test {
protected:
    // Must stay repeatable without a TearDown() between calls, as the table-driven tests call it
    // once more per case. The collected log lines are not cleared by it.
    void SetUp() override {
        setLogToStderr(false);
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
        Director::shared().reset();
        scene = Scene::create();
        Director::shared().runWithScene(scene);
    }
    void TearDown() override {
        Director::shared().reset();
        // The sink captures the fixture, so it is removed before the fixture dies, but after the
        // reset, whose own log lines may still arrive.
        setLogSink({});
    }
    // Advances the clock in steps of 1/64 s, which add up without rounding.
    static void advance(float seconds) {
        // Adding 0.5 rounds to the nearest whole step: 0.5 s gives 32 steps, 0.2 s gives 13 (12.8
        // rounded), and 0 s gives none at all.
        const int steps = static_cast<int>(seconds * 64.f + 0.5f);
        for (int i = 0; i < steps; ++i) Director::shared().mainLoop(1.f / 64.f);
    }
    // Finds a part of any line logged since the fixture was made, whatever its position.
    bool logged(const std::string& part) const {
        for (const auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    Scene* scene = nullptr;
    std::vector<std::string> logLines;
};

}  // namespace

// The count truncates toward zero in single precision and works on both text kinds.
TEST_F(CustomActionTest, ScoreCountsFromTheShownNumber) {
    struct Case {
        const char* start;
        int target;
        // Seconds into an action that lasts one second, so also the fraction of the way from start
        // to target.
        float at;
        const char* expected;
        bool bitmapFont;
    };
    // From 7 to 10 the half-way value 8.5 shows as 8, and from 0 to -9 it is -4.5 and shows as -4,
    // where rounding down would give -5. Text without a leading number counts as 0, "42 points" as
    // 42 (31.5 shows as 31), and a number too large for an int starts at the largest int. The
    // distance between the two ends of an int does not itself fit an int.
    const Case cases[] = {
        {"120", 100, 0.f, "120", false}, {"120", 100, 0.5f, "110", false}, {"120", 100, 1.f, "100", true},
        {"7", 10, 0.5f, "8", true},       {"abc", 10, 0.5f, "5", false},  {"42 points", 0, 0.25f, "31", false},
        {"-8", 8, 0.5f, "0", true},       {"0", -9, 0.5f, "-4", false},
        // Points from the server reach both ends of an int; the count stays between the two.
        {"10", INT_MIN, 1.f, "-2147483648", false},
        {"2147483647", INT_MIN, 0.f, "2147483647", false},
        {"2147483647", INT_MIN, 1.f, "-2147483648", true},
        {"-2147483648", INT_MAX, 1.f, "2147483647", false},
        {"99999999999", 5, 0.f, "2147483647", false},
    };
    for (const auto& c : cases) {
        SetUp();
        Node* label = nullptr;
        // The two text kinds are created as different types, so the reader hides which one the
        // case uses; it holds a plain pointer to a label that the scene keeps.
        std::function<std::string()> read;
        if (c.bitmapFont) {
            auto* bmf = ui::TextBMFont::create(c.start, "");
            label = bmf;
            read = [bmf] { return bmf->getString(); };
        } else {
            auto* text = ui::Text::create(c.start, "", 20.f);
            label = text;
            read = [text] { return text->getString(); };
        }
        scene->addChild(label);
        label->runAction(ScoreAction::create(1.f, c.target));
        advance(c.at);
        // advance(0) runs no step, so the action would never touch the label; a pass of zero
        // length lets it write its starting value, which the clamped "99999999999" case depends
        // on.
        if (c.at == 0.f) Director::shared().mainLoop(0.f);
        EXPECT_EQ(read(), c.expected) << c.start << " -> " << c.target << " at " << c.at;
    }
}

TEST_F(CustomActionTest, ScoreLeavesOtherNodesAlone) {
    Node* plain = Node::create();
    scene->addChild(plain);
    // A node that shows no text must let the action run out and be removed like any other, here
    // after 0.5 s of the 1 s advanced.
    plain->runAction(ScoreAction::create(0.5f, 10));
    advance(1.f);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(ScoreAction::create(1.f, 3)->clone(), nullptr);
    EXPECT_EQ(ScoreAction::create(1.f, 3)->reverse(), nullptr);
}

TEST_F(CustomActionTest, LoadingToMovesThePercentFromWhereTheBarIs) {
    auto* bar = ui::LoadingBar::create();
    bar->setPercent(30.f);
    scene->addChild(bar);
    // Only the duration and the target are given; the start of 30 comes from the bar, so half-way
    // is 30 + (80 - 30) / 2 = 55.
    auto* action = LoadingTo::create(1.f, 80.f);
    bar->runAction(action);
    advance(0.5f);
    EXPECT_NEAR(bar->getPercent(), 55.f, 1e-3f);
    advance(0.5f);
    EXPECT_NEAR(bar->getPercent(), 80.f, 1e-3f);
    auto* copy = LoadingTo::create(2.f, 10.f)->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 2.f);
    // There is no reverse, as the action does not know its starting percent when created; the call
    // returns null and logs an assertion instead.
    EXPECT_EQ(LoadingTo::create(1.f, 10.f)->reverse(), nullptr);
    EXPECT_TRUE(logged("Assert failed: LoadingTo::reverse"));
}

// The node faces its direction of travel (clockwise degrees, so "down" is +90).
TEST_F(CustomActionTest, AutoRotateBezierFacesTheWayItMoves) {
    struct Case {
        const char* name;
        // The node starts at the origin, so the end point is also the direction of travel.
        Vec2 end;
        float expected;
    };
    const Case cases[] = {{"right", Vec2(100, 0), 0.f}, {"down", Vec2(0, -100), 90.f}, {"up", Vec2(0, 100), -90.f},
                          {"left", Vec2(-100, 0), 180.f}};
    for (const auto& c : cases) {
        SetUp();
        Node* node = Node::create();
        scene->addChild(node);
        // Control points on the straight line keep the flight straight.
        BezierConfig config{c.end, c.end * (1.f / 3.f), c.end * (2.f / 3.f)};
        node->runAction(AutoRotateBezierTo::create(1.f, config));
        advance(0.5f);
        // Facing left may come out as 180 or -180, which are the same heading, so the size is
        // compared first and the sign only for the other directions.
        EXPECT_NEAR(std::abs(node->getRotation()), std::abs(c.expected), 1e-3f) << c.name;
        if (c.expected != 180.f) {
            EXPECT_NEAR(node->getRotation(), c.expected, 1e-3f) << c.name;
        }
    }
    SetUp();
    Node* still = Node::create();
    still->setRotation(45.f);
    scene->addChild(still);
    // An all-zero curve never moves the node, so there is no direction to face; the rotation is
    // expected to become 0, not to stay at 45.
    still->runAction(AutoRotateBezierTo::create(1.f, BezierConfig{}));
    advance(0.2f);
    EXPECT_EQ(still->getRotation(), 0.f);
}

namespace {

// Plain pointers to autoreleased objects; the struct itself keeps none of them alive.
struct Frames {
    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames;
};

// Cuts one texture into a row of 8 by 8 tiles: for three frames it is 24 by 8 and the last tile
// starts at x = 16. The tests tell frames apart by pointer, so the pixels do not matter.
Frames makeFrames(int count) {
    Frames f;
    f.texture = new Texture2D();
    f.texture->initWithSize(8 * count, 8);
    f.texture->autorelease();
    for (int i = 0; i < count; ++i) f.frames.push_back(SpriteFrame::createWithTexture(f.texture, Rect(8.f * i, 0, 8, 8)));
    return f;
}

}  // namespace

// Frames of one, two and one units over a 0.5 s loop split at 0, 0.25 and 0.75 of the loop.
TEST_F(CustomActionTest, NineSliceAnimationShowsEachFrameAtItsSplitTime) {
    Frames f = makeFrames(3);
    ValueMap info;
    info["step"] = Value(2);
    std::vector<AnimationFrame*> frames = {AnimationFrame::create(f.frames[0], 1.f),
                                           AnimationFrame::create(f.frames[1], 2.f, info),
                                           AnimationFrame::create(f.frames[2], 1.f)};
    // The units add up to 4, so a loop lasts 4 * 0.125 = 0.5 s and the two loops 1 s. The split
    // times are the units before a frame over the total: 0/4, 1/4 and 3/4.
    Animation* animation = Animation::create(frames, 0.125f, 2);
    auto* action = AnimateScale9Sprite::create(animation);
    ASSERT_NE(action, nullptr);
    EXPECT_NEAR(action->getDuration(), 1.f, 1e-6f);
    ASSERT_EQ(action->getSplitTimes().size(), 3u);
    EXPECT_NEAR(action->getSplitTimes()[1], 0.25f, 1e-6f);
    EXPECT_NEAR(action->getSplitTimes()[2], 0.75f, 1e-6f);

    int announced = 0;
    Director::shared().getEventDispatcher()->addCustomEventListener(Animate::FRAME_DISPLAYED_EVENT, [&](EventCustom* e) {
        auto* data = static_cast<AnimationFrameDisplayed*>(e->getUserData());
        // Only the middle frame carries user info, and its "step" entry is what identifies the
        // announcement.
        if (data->userInfo->at("step").asInt() == 2) ++announced;
    });
    auto* sprite = Scale9Sprite::create();
    scene->addChild(sprite);
    sprite->runAction(action);
    std::vector<SpriteFrame*> shown;
    // Eight steps of 0.125 s cover the whole second. The step is exact in binary, so the fourth
    // lands precisely on the boundary between the loops.
    for (int i = 0; i < 8; ++i) {
        Director::shared().mainLoop(0.125f);
        shown.push_back(sprite->getSpriteFrame());
    }
    // A quarter loop per frame: frame 1 from a quarter in, frame 2 from three quarters, and
    // the second loop starts again at frame 0; the last step shows what is left of loop 2.
    const std::vector<SpriteFrame*> expected = {f.frames[1], f.frames[1], f.frames[2], f.frames[0],
                                                f.frames[1], f.frames[1], f.frames[2], f.frames[2]};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
    // One announcement per loop, although the middle frame is seen at two steps in each: it is
    // made when the frame comes up, not on every step.
    EXPECT_EQ(announced, 2);
}

TEST_F(CustomActionTest, NineSliceAnimationRestoresTheEarlierFrameWhenAsked) {
    Frames f = makeFrames(3);
    // The sprite starts with a frame that is not part of the animation, so its return can only
    // come from the restoring.
    auto* sprite = Scale9Sprite::createWithSpriteFrame(f.frames[2]);
    scene->addChild(sprite);
    Animation* animation = Animation::createWithSpriteFrames({f.frames[0], f.frames[1]}, 0.1f);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(AnimateScale9Sprite::create(animation));
    Director::shared().mainLoop(0.1f);
    EXPECT_EQ(sprite->getSpriteFrame(), f.frames[1]);
    // The second 0.1 s completes the two-frame animation, and the frame shown before it replaces
    // the last one.
    Director::shared().mainLoop(0.1f);
    EXPECT_EQ(sprite->getSpriteFrame(), f.frames[2]);
}

TEST_F(CustomActionTest, NineSliceAnimationReversedPlaysTheFramesBackwards) {
    Frames f = makeFrames(3);
    Animation* animation = Animation::createWithSpriteFrames(f.frames, 0.1f, 1);
    animation->setRestoreOriginalFrame(true);
    auto* reversed = AnimateScale9Sprite::create(animation)->reverse();
    ASSERT_NE(reversed, nullptr);
    // The restore flag must travel with the reversed copy, as the frames do in opposite order.
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());
    EXPECT_EQ(reversed->getAnimation()->getFrames().front()->getSpriteFrame(), f.frames[2]);
    EXPECT_EQ(reversed->getAnimation()->getFrames().back()->getSpriteFrame(), f.frames[0]);
    // Without an animation no action is created: the result is null and the reason goes to the
    // log.
    EXPECT_EQ(AnimateScale9Sprite::create(nullptr), nullptr);
    EXPECT_TRUE(logged("Animate: argument Animation must be non-nullptr"));
}
