/*
 * Checks the values that timed actions give a node at chosen moments, and the frame on which they
 * end. Each test starts an action on the fixture's node, advances the clock by hand and compares
 * position, scale, rotation or opacity with a value worked out from elapsed time over duration.
 * Single actions, the ones that combine others (sequence, spawn, repeat) and the ease wrappers are
 * covered. Tests that loop over a table call SetUp() for each case, so that no state or running
 * action carries over from the case before.
 */
#include "ActionTestSupport.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/TweenFunction.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

// Every frame's whole dt counts: a 1 s move stepped by 0.1 s lands on the tenth frame, with the
// intermediate positions on the straight line, and is gone from the node right after.
TEST_F(ActionTest, MoveLandsOnTheFrameWhereTheSummedTimeReachesItsDuration) {
    node->setPosition(0.f, 0.f);
    node->runAction(MoveTo::create(1.f, Vec2(100.f, -50.f)));
    // Ten additions of 0.1f do not give exactly 1 in float arithmetic, so the end is easily missed
    // by a frame. The loop proves the action is still running on frame 9, and the step after it
    // that it is done on frame 10.
    for (int frame = 1; frame <= 9; ++frame) {
        frames(1, 0.1f);
        ASSERT_NEAR(node->getPositionX(), 10.f * frame, 1e-3f) << "frame " << frame;
        ASSERT_NEAR(node->getPositionY(), -5.f * frame, 1e-3f) << "frame " << frame;
        ASSERT_EQ(node->getNumberOfRunningActions(), 1u) << "finished early at frame " << frame;
    }
    frames(1, 0.1f);
    EXPECT_EQ(node->getPosition(), Vec2(100.f, -50.f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The time a child overshoots its end is handed to the next child, so a sequence does not
// lose time at each boundary.
TEST_F(ActionTest, SequenceCarriesTimeAcrossChildBoundaries) {
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(100.f, 0.f)), MoveBy::create(0.5f, Vec2(0.f, 100.f))));
    // At 0.75 s the first move is complete and the second is 0.25 s into its 0.5 s, which gives x
    // = 100 and y = 50. A second child that started one frame late would still be at y = 0.
    frames(3, 0.25f);
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 50.f, 1e-3f);
    frames(1, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(100.f, 100.f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A delay, a fade and a call: the call runs on the frame that completes 1.0 s, not before or after.
TEST_F(ActionTest, CallAtTheEndOfASequenceRunsOnTheExactFrame) {
    struct Case {
        float dt;
        int expectedFrame;
    };
    // The expected frame is the first at which the summed time reaches 0.6 + 0.4 = 1 s. Steps of
    // 0.3 s show the rounding up: three make 0.9 s, so the call comes on the fourth, at 1.2 s.
    for (const Case c : {Case{0.1f, 10}, Case{1.f / 60.f, 60}, Case{0.25f, 4}, Case{0.3f, 4}}) {
        SetUp();
        int calledAt = 0, frame = 0;
        node->setOpacity(255);
        node->runAction(Sequence::create(DelayTime::create(0.6f), FadeOut::create(0.4f),
                                         CallFunc::create([&] { calledAt = frame; })));
        // The loop runs five frames past the expected one, so that a late call is recorded with
        // its own frame number. The counter goes up before the step, which makes frames count from
        // 1 and leaves 0 to mean that the call never came.
        while (frame < c.expectedFrame + 5) {
            ++frame;
            frames(1, c.dt);
        }
        EXPECT_EQ(calledAt, c.expectedFrame) << "dt " << c.dt;
        EXPECT_EQ(node->getOpacity(), 0) << "dt " << c.dt;
    }
}

// Each child of a sequence starts from what the ones before it left.
TEST_F(ActionTest, SequenceChildStartsFromTheStateItFinds) {
    node->setScale(1.f);
    // ScaleBy has to read its starting scale when its turn comes: 2 times 3 is 6. Had it taken the
    // scale of 1 from before the sequence ran, it would end at 3.
    node->runAction(Sequence::create(ScaleTo::create(0.5f, 2.f), ScaleBy::create(0.5f, 3.f)));
    frames(10, 0.1f);
    EXPECT_NEAR(node->getScaleX(), 6.f, 1e-4f);
    EXPECT_NEAR(node->getScaleY(), 6.f, 1e-4f);
}

TEST_F(ActionTest, SpawnRunsChildrenTogetherAndLastsAsLongAsTheLongest) {
    node->setOpacity(0);
    node->runAction(Spawn::create(FadeIn::create(0.3f), MoveBy::create(0.5f, Vec2(0.f, -100.f))));
    // After 0.3 s the fade is complete while the move has covered three fifths of its way, -60 of
    // -100. The spawn counts as one running action until its longest child ends at 0.5 s.
    frames(3, 0.1f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_NEAR(node->getPositionY(), -60.f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(2, 0.1f);
    EXPECT_NEAR(node->getPositionY(), -100.f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Two moves at once add up instead of fighting over the position.
TEST_F(ActionTest, SimultaneousMovesAddUp) {
    node->runAction(MoveBy::create(1.f, Vec2(100.f, 0.f)));
    node->runAction(MoveBy::create(1.f, Vec2(0.f, 40.f)));
    // Half of each move is done, on different axes. A move that wrote its own start plus progress
    // would wipe out what the other had added.
    frames(5, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 50.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 20.f, 1e-3f);
}

TEST_F(ActionTest, RepeatRestartsItsActionEachTime) {
    node->runAction(Repeat::create(RotateBy::create(1.f, 90.f), 3));
    // 1.5 s is one full turn of 90 degrees plus half of the second, 135 in all, so each round adds
    // to the rotation that the last one left.
    frames(15, 0.1f);
    EXPECT_NEAR(node->getRotation(), 135.f, 1e-3f);
    frames(15, 0.1f);
    EXPECT_NEAR(node->getRotation(), 270.f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A spinner turning 360° every 8 s must not drift however the frames fall.
TEST_F(ActionTest, RepeatForeverKeepsItsPhaseAcrossLoops) {
    // A loop is not a whole number of 0.3 s frames, so the time left over at its end must go into
    // the next. If it were dropped, each loop would take 27 frames, or 8.1 s, and the angle after
    // 100 frames would be 256.5 instead of 270.
    node->runAction(RepeatForever::create(RotateBy::create(8.f, 360.f)));
    frames(100, 0.3f);  // 30 s = 3 loops and 6 s
    const float shown = std::fmod(node->getRotation(), 360.f);
    EXPECT_NEAR(shown, 270.f, 0.05f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, RepeatForeverOfASequenceBlinks) {
    node->setOpacity(255);
    // Fade out 0.5 s, fade in 0.3 s, for ever.
    node->runAction(RepeatForever::create(Sequence::create(FadeOut::create(0.5f), FadeIn::create(0.3f))));
    std::vector<int> seen;
    for (int i = 0; i < 16; ++i) {
        frames(1, 0.1f);
        seen.push_back(node->getOpacity());
    }
    // One loop is 8 frames; the second loop repeats the first.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(seen[i], seen[i + 8], 1) << "frame " << i;
    // Index i holds the reading after i + 1 frames, so 4 is the end of the fade out at 0.5 s and 7
    // the end of the fade in at 0.8 s.
    EXPECT_EQ(seen[4], 0);
    EXPECT_EQ(seen[7], 255);
}

TEST_F(ActionTest, PropertyTweensReachTheirValuesHalfWay) {
    // The functions reach node through the fixture and are called after the case's SetUp(), so
    // they work on the fresh node and not on the one present when the table was built.
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::function<FiniteTimeAction*()> action;
        std::function<float()> read;
        float halfWay;
        float end;
    };
    // Rotations are not wrapped to 0..360: the short way from 350 to 10 is 20 degrees forward, so
    // it reads 360 half way and 370 at the end. ScaleBy multiplies, so from 2 it ends at 4 and
    // passes 3.
    const std::vector<Case> cases = {
        {"FadeTo", [&] { node->setOpacity(200); }, [] { return FadeTo::create(1.f, 100); },
         [&] { return float(node->getOpacity()); }, 150.f, 100.f},
        {"TintTo red", [&] { node->setColor(Color3B(0, 100, 200)); },
         [] { return TintTo::create(1.f, Color3B(200, 100, 0)); }, [&] { return float(node->getColor().r); }, 100.f,
         200.f},
        {"RotateTo short way", [&] { node->setRotation(350.f); }, [] { return RotateTo::create(1.f, 10.f); },
         [&] { return node->getRotation(); }, 360.f, 370.f},
        {"RotateBy", [&] { node->setRotation(10.f); }, [] { return RotateBy::create(1.f, -360.f); },
         [&] { return node->getRotation(); }, -170.f, -350.f},
        {"ScaleBy", [&] { node->setScale(2.f); }, [] { return ScaleBy::create(1.f, 2.f); },
         [&] { return node->getScaleY(); }, 3.f, 4.f},
    };
    for (const auto& c : cases) {
        SetUp();
        c.prepare();
        node->runAction(c.action());
        frames(5, 0.1f);
        EXPECT_NEAR(c.read(), c.halfWay, 1.f) << c.name;
        frames(5, 0.1f);
        EXPECT_NEAR(c.read(), c.end, 1e-3f) << c.name;
    }
}

TEST_F(ActionTest, BezierFollowsTheCubicAndLandsOnItsEnd) {
    node->setPosition(10.f, 10.f);
    // The end point comes first in the config, followed by the two control points. In the formula
    // below, a is the start (10, 10), b and c are the control points and d is the end, which gives
    // (60, 85) at half time.
    BezierConfig config{Vec2(110.f, 10.f), Vec2(10.f, 110.f), Vec2(110.f, 110.f)};
    node->runAction(BezierTo::create(1.f, config));
    frames(5, 0.1f);
    // At t = 0.5 a cubic is (a + 3b + 3c + d) / 8.
    EXPECT_NEAR(node->getPositionX(), (10.f + 30.f + 330.f + 110.f) / 8.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), (10.f + 330.f + 330.f + 10.f) / 8.f, 1e-3f);
    frames(5, 0.1f);
    EXPECT_EQ(node->getPosition(), Vec2(110.f, 10.f));
}

TEST_F(ActionTest, ReversedActionsUndoTheOriginal) {
    node->setPosition(5.f, 5.f);
    auto* there = Sequence::create(MoveBy::create(0.5f, Vec2(40.f, 0.f)),
                                   BezierBy::create(0.5f, BezierConfig{Vec2(0.f, 30.f), Vec2(20.f, 0.f), Vec2(20.f, 30.f)}));
    // The reverse is built before either half has run. It has to undo the curve first and then the
    // move; together they lead 40 across and 30 up, to (45, 35), and back to (5, 5).
    auto* back = there->reverse();
    ASSERT_NE(back, nullptr);
    node->runAction(Sequence::create(there, back));
    frames(20, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 5.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 5.f, 1e-3f);
}

TEST_F(ActionTest, CloneRunsIndependentlyOnAnotherNode) {
    auto* original = Sequence::create(MoveBy::create(0.5f, Vec2(10.f, 0.f)), FadeOut::create(0.5f));
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(original);
    frames(5, 0.1f);
    // The clone is taken while the original is half way through, yet must begin at its own start.
    // After five more frames the original has faded out, while the clone has only finished its
    // move and is still opaque.
    other->runAction(original->clone());
    frames(5, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 10.f, 1e-3f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_NEAR(other->getPositionX(), 10.f, 1e-3f);
    EXPECT_EQ(other->getOpacity(), 255);
}

// Each ease wrapper feeds its curve's value to the action it wraps.
TEST_F(ActionTest, EaseWrappersApplyTheirCurves) {
    using Wrap = std::function<ActionInterval*(ActionInterval*)>;
    struct Case {
        const char* name;
        Wrap wrap;
        float expectedAtHalf;
    };
    // A move of 100 units makes the curve's value readable as a position. The expected values come
    // from the tweenfunc functions themselves, so what is compared is the link between each
    // wrapper and its curve; a wrapper paired with another curve would show up at half time.
    const Case cases[] = {
        {"EaseElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, tweenfunc::elasticOut(0.5f)},
        {"EaseElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a); },
         tweenfunc::elasticInOut(0.5f)},
        {"EaseBackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, tweenfunc::backIn(0.5f)},
        {"EaseBackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, tweenfunc::backOut(0.5f)},
        {"EaseExponentialIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, tweenfunc::expoIn(0.5f)},
        {"EaseCircleActionIn", [](ActionInterval* a) { return EaseCircleActionIn::create(a); }, tweenfunc::circIn(0.5f)},
        {"EaseCircleActionOut", [](ActionInterval* a) { return EaseCircleActionOut::create(a); },
         tweenfunc::circOut(0.5f)},
        {"EaseSineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, tweenfunc::sineOut(0.5f)},
        {"EaseBounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, tweenfunc::bounceOut(0.5f)},
        {"EaseBounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); },
         tweenfunc::bounceInOut(0.5f)},
        {"EaseQuadraticActionOut", [](ActionInterval* a) { return EaseQuadraticActionOut::create(a); },
         tweenfunc::quadOut(0.5f)},
    };
    for (const auto& c : cases) {
        SetUp();
        node->runAction(c.wrap(MoveBy::create(1.f, Vec2(100.f, 0.f))));
        frames(5, 0.1f);
        EXPECT_NEAR(node->getPositionX(), 100.f * c.expectedAtHalf, 1e-2f) << c.name;
        frames(5, 0.1f);
        EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3f) << c.name << " must land on the end";
    }
}

// The dialog entry: scale from 0.9 to 1 with an elastic ease while fading in.
TEST_F(ActionTest, ElasticScaleOvershootsThenSettles) {
    node->setScale(0.9f);
    node->runAction(EaseElasticOut::create(ScaleTo::create(0.5f, 1.f)));
    float peak = 0.f;
    // Thirty frames of 1/60 s cover the whole 0.5 s. The highest scale is tracked on every frame
    // because the overshoot lies between start and end and cannot be seen in the final value.
    for (int i = 0; i < 30; ++i) {
        frames(1, 1.f / 60.f);
        peak = std::max(peak, node->getScale());
    }
    EXPECT_GT(peak, 1.f);
    EXPECT_NEAR(node->getScale(), 1.f, 1e-5f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}
