/*
 * Checks how the manager keeps, pauses, stops and drops the actions of its nodes, rather than what
 * an action computes. The tests start actions through runAction, step the director's main loop by
 * fixed amounts with frames(), then read the node's state or ask the manager for counts and tags.
 * Expected values follow from the number of steps and their length.
 */
#include "ActionTestSupport.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"

#include <vector>

using namespace engine;

// Two steps bring the move to 20 of 100. The five frames while paused leave it there, and the
// other 80 take the eight frames after resume.
TEST_F(ActionTest, PausedNodeHoldsItsActionsUntilResumed) {
    node->runAction(MoveBy::create(1.f, Vec2(100.f, 0.f)));
    frames(2, 0.1f);
    node->pause();
    frames(5, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 20.f, 1e-3f);
    node->resume();
    frames(8, 0.1f);
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3f);
}

// A node that is not on screen yet keeps its actions waiting until it enters.
TEST_F(ActionTest, ActionsOfANodeOffScreenStartWhenItEnters) {
    Node* later = Node::create();
    later->runAction(MoveBy::create(0.5f, Vec2(10.f, 0.f)));
    // These ten frames add up to 1 s, twice the move's duration, so an x still at 0 shows that
    // waiting time is not counted.
    frames(10, 0.1f);
    EXPECT_EQ(later->getPositionX(), 0.f);
    scene->addChild(later);
    frames(5, 0.1f);
    EXPECT_NEAR(later->getPositionX(), 10.f, 1e-3f);
}

TEST_F(ActionTest, StoppedActionsChangeNothingMore) {
    int calls = 0;
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(10.f, 0.f)), CallFunc::create([&] { ++calls; })));
    auto* tagged = RotateBy::create(1.f, 90.f);
    tagged->setTag(7);
    node->runAction(tagged);
    frames(2, 0.1f);
    EXPECT_EQ(node->getActionByTag(7), tagged);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    // Rotation is read once the tagged action is gone, position once all are. The ten frames that
    // follow would have finished both actions, and made the call, had they still been running.
    const float rotation = node->getRotation();
    node->stopAllActions();
    const Vec2 position = node->getPosition();
    frames(10, 0.1f);
    EXPECT_EQ(node->getPosition(), position);
    EXPECT_EQ(node->getRotation(), rotation);
    EXPECT_EQ(calls, 0);
}

// A fade that ends by removing its node: the node leaves, nothing else runs, nothing dangles
// (the address sanitizer build checks the last part).
TEST_F(ActionTest, RemoveSelfEndsTheNodeAndItsActions) {
    int calls = 0;
    node->runAction(Sequence::create(FadeOut::create(0.2f), RemoveSelf::create(), CallFunc::create([&] { ++calls; })));
    node->runAction(RepeatForever::create(RotateBy::create(1.f, 360.f)));
    // The fixture's pointer is cleared because the node leaves the scene on the second frame, when
    // the fade ends. The call behind RemoveSelf and the endless rotation must both stop with it.
    node = nullptr;
    frames(5, 0.1f);
    EXPECT_TRUE(scene->getChildren().empty());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Director::shared().getActionManager()->getNumberOfRunningActionsInTarget(scene), 0u);
}

// An action may start or stop others from inside its own step.
TEST_F(ActionTest, CallbacksMayRunAndStopActions) {
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(MoveBy::create(10.f, Vec2(100.f, 0.f)));
    // The call comes on the second frame, while node's own sequence is being stepped: it drops
    // another target's actions and adds one to the target in progress.
    node->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create([&] {
                                         other->stopAllActions();
                                         node->runAction(FadeTo::create(0.2f, 0));
                                     })));
    frames(2, 0.1f);
    const float otherX = other->getPositionX();
    frames(3, 0.1f);
    EXPECT_EQ(other->getPositionX(), otherX);
    EXPECT_EQ(node->getOpacity(), 0);
}

// Many targets coming and going: every lookup must still find its own target's actions after
// other targets' entries were made and dropped around it.
TEST_F(ActionTest, TargetsAddedAndDroppedInAnyOrderKeepTheirOwnActions) {
    ActionManager& manager = *Director::shared().getActionManager();
    std::vector<Node*> nodes;
    for (int i = 0; i < 60; ++i) {
        Node* child = Node::create();
        scene->addChild(child);
        child->runAction(MoveBy::create(1.f, Vec2(10.f, 0.f)));
        auto* tagged = RotateBy::create(1.f, 90.f);
        tagged->setTag(i);
        child->runAction(tagged);
        nodes.push_back(child);
    }
    // One step takes every node to x = 1, which later tells the stopped nodes from those that
    // finished.
    frames(1, 0.1f);
    for (int i = 0; i < 60; i += 3) {
        nodes[i]->stopAllActions();
    }
    for (int i = 1; i < 60; i += 3) {
        manager.removeAction(manager.getActionByTag(i, nodes[i]));
    }
    for (int i = 0; i < 60; i += 3) {
        nodes[i]->runAction(FadeTo::create(0.5f, 0));
    }
    for (int i = 0; i < 60; ++i) {
        // By i % 3: 0 has only its new fade, 1 only its move, 2 both move and rotation. So node 5
        // has two actions and still answers to tag 5.
        const size_t expected = i % 3 == 1 ? 1u : i % 3 == 0 ? 1u : 2u;
        EXPECT_EQ(manager.getNumberOfRunningActionsInTarget(nodes[i]), expected) << "node " << i;
        EXPECT_EQ(manager.getActionByTag(i, nodes[i]) != nullptr, i % 3 == 2) << "node " << i;
    }
    frames(10, 0.1f);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(manager.getNumberOfRunningActionsInTarget(nodes[i]), 0u) << "node " << i;
        // Group 0 stays where it stopped after 0.1 s, at x = 1, and fades out; the others complete
        // their move to 10 and stay opaque.
        EXPECT_NEAR(nodes[i]->getPositionX(), i % 3 == 0 ? 1.f : 10.f, 1e-3f) << "node " << i;
        EXPECT_EQ(nodes[i]->getOpacity(), i % 3 == 0 ? 0 : 255) << "node " << i;
    }
}

TEST_F(ActionTest, InstantActionsActOnTheirFirstStep) {
    node->setVisible(true);
    node->runAction(Sequence::create(Hide::create(), DelayTime::create(0.2f), Show::create(), DelayTime::create(0.2f),
                                     ToggleVisibility::create()));
    // Instant actions take no time of their own: Hide acts on frame 1, Show on frame 2 as the
    // first delay ends, and the toggle on frame 4.
    frames(1, 0.1f);
    EXPECT_FALSE(node->isVisible());
    frames(1, 0.1f);
    EXPECT_TRUE(node->isVisible());
    frames(2, 0.1f);
    EXPECT_FALSE(node->isVisible());
}

TEST(ActionFactories, RejectMissingActions) {
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Sequence::create(DelayTime::create(1.f), static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(Repeat::create(DelayTime::create(1.f), 0), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    // No main loop runs in this test, so the pool is drained by hand.
    AutoreleasePool::current().drain();
}
