/*
 * Checks the behaviour of scene nodes, alone and under the director: sibling order, ownership,
 * lifecycle hooks, timers and actions, transforms, cascading opacity and colour, and draw order.
 * Tests build small trees and read the outcome through getters, through a journal that the hooks
 * append to, or through counters inside an action. Where time matters, mainLoop is called by hand
 * with a fixed step, so one call is one frame. A frame also drains the autorelease pool, so an
 * object that is read after a frame must be held by a tree or by a retain of the test.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "engine/actions/Action.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/support/EngineTestSupport.h"

using namespace engine;
using enginetest::Journal;
using enginetest::JournaledNode;
using enginetest::JournaledScene;

namespace {

class NodeTest : public enginetest::DirectorTest {
protected:
    Journal journal;  // outlives the director reset of TearDown, which still calls hooks
};

// Lists direct children only, in the order getChildren gives, so that sibling order can be
// compared as one list.
std::vector<std::string> namesOf(const Node* parent) {
    std::vector<std::string> names;
    for (const Node* child : parent->getChildren()) {
        names.push_back(child->getName());
    }
    return names;
}

Node* named(const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    return node;
}

// Counts its steps and finishes after `steps` of them.
class CountingAction : public Action {
public:
    // The pool holds the only reference on return, so a test that reads the counters after a frame
    // has to retain the action. With `steps` of zero or less, isDone() is true before the first
    // step.
    static CountingAction* create(int steps) {
        auto* action = new CountingAction();
        action->remaining_ = steps;
        action->autorelease();
        return action;
    }
    // The time step is ignored: progress is counted in calls, so the length of a frame does not
    // change when the action ends.
    void step(float) override {
        ++stepped;
        --remaining_;
    }
    bool isDone() const override { return remaining_ <= 0; }
    // Counts the call and still passes it on to the base class, so the action is stopped as usual.
    // The counter lets a test tell exactly one stop from none or two.
    void stop() override {
        ++stopped;
        Action::stop();
    }
    int stepped = 0;
    int stopped = 0;

private:
    int remaining_ = 0;
};

// Absolute tolerance, needed because the sine and cosine of a right angle do not come out as exact
// zeros and ones in float.
constexpr float kEpsilon = 1e-4f;

void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, kEpsilon);
    EXPECT_NEAR(actual.y, expected.y, kEpsilon);
}

}  // namespace

TEST_F(NodeTest, ChildrenAreOrderedByZOrderThenArrival) {
    Node* parent = Node::create();
    parent->addChild(named("b0"), 0);
    parent->addChild(named("a5"), 5);
    parent->addChild(named("c-1"), -1);
    parent->addChild(named("d0"), 0);
    // The third argument is the tag that getChildByTag(7) looks up below.
    parent->addChild(named("e5"), 5, 7);
    // The lowest z comes first. Among equals the earlier arrival wins: b0 came before d0, and a5
    // before e5.
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"c-1", "b0", "d0", "a5", "e5"}));

    parent->getChildByName("b0")->setLocalZOrder(0);  // re-set: goes last among equals
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"c-1", "d0", "b0", "a5", "e5"}));
    // Moving from -1 to 9 takes the node from the front of the list past both children at 5.
    parent->getChildByName("c-1")->setLocalZOrder(9);
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"d0", "b0", "a5", "e5", "c-1"}));

    EXPECT_EQ(parent->getChildByTag(7)->getName(), "e5");
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    Node* byName = Node::create();
    // This overload takes a name where the other takes a tag, and the name then works for lookup.
    parent->addChild(byName, 2, "named");
    EXPECT_EQ(parent->getChildByName("named"), byName);
    EXPECT_EQ(byName->getParent(), parent);
}

TEST_F(NodeTest, AChildHasOneParentAndRemovalReleasesIt) {
    Node* parent = Node::create();
    Node* other = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // The second addChild is refused with a log line and leaves the child where it was; it does
    // not move the child to the new parent.
    other->addChild(child);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_TRUE(log.contains("already has a parent"));

    // Our own reference keeps the child alive after the parent lets go, so that its state can
    // still be read.
    child->retain();
    // Only the difference is compared, so the test does not depend on how many references exist at
    // this point.
    const unsigned held = child->getReferenceCount();
    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), held - 1);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    child->release();
}

TEST_F(NodeTest, LifecycleHooksFollowTheRunningScene) {
    auto* scene = JournaledScene::create("scene", &journal);
    auto* child = JournaledNode::create("child", &journal);
    scene->addChild(child);
    // Adding to a scene that is not running calls no hook; they start when the director runs the
    // scene.
    EXPECT_TRUE(journal.empty());
    director().runWithScene(scene);
    // Entering takes two passes, each from parent to child: the whole tree gets `enter` before the
    // first `didFinish`.
    EXPECT_EQ(journal, (Journal{"scene.enter", "child.enter", "scene.didFinish", "child.didFinish"}));
    EXPECT_TRUE(child->isRunning());

    journal.clear();
    auto* late = JournaledNode::create("late", &journal);
    child->addChild(late);  // added to a running parent: enters at once
    EXPECT_EQ(journal, (Journal{"late.enter", "late.didFinish"}));

    journal.clear();
    child->removeFromParent();
    // Removal makes three passes over the subtree, parent first in each, and cleanup comes only
    // after all nodes have exited.
    EXPECT_EQ(journal, (Journal{"child.exitStart", "late.exitStart", "child.exit", "late.exit", "child.cleanup",
                                "late.cleanup"}));
}

TEST_F(NodeTest, TimersAndActionsRunOnlyWhileTheNodeRunsAndStopWithCleanup) {
    Scene* scene = Scene::create();
    Node* node = Node::create();
    int ticks = 0;
    // With an interval of 0 the timer fires once a frame. The key "tick" identifies it in the
    // isScheduled check at the end.
    node->schedule([&](float) { ++ticks; }, 0.f, "tick");
    // 100 steps are far more than the frames run here, so the action cannot finish by itself and
    // the one stop counted below must come from the removal.
    CountingAction* action = CountingAction::create(100);
    node->runAction(action);
    scene->addChild(node);
    scene->retain();  // across the frame's autorelease drain
    action->retain();

    director().mainLoop(0.1f);  // not on display: nothing runs
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(action->stepped, 0);

    director().runWithScene(scene);
    // The director holds the running scene from here on, so the reference that carried it over the
    // first frame can go.
    scene->release();
    director().mainLoop(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(action->stepped, 1);

    // Pausing freezes timer and action together, and resuming goes on from the old counts: both
    // stay at 1 for a frame, then reach 2.
    node->pause();
    director().mainLoop(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(action->stepped, 1);
    node->resume();
    director().mainLoop(0.1f);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(action->stepped, 2);

    node->removeFromParent();  // cleanup
    director().mainLoop(0.1f);
    EXPECT_EQ(ticks, 2);
    // Still readable because of the retain above, although the node has dropped the action.
    EXPECT_EQ(action->stopped, 1);
    EXPECT_FALSE(director().getScheduler()->isScheduled("tick", node));
    action->release();
}

TEST_F(NodeTest, FinishedActionsAreStoppedAndDroppedAndActionsMayStopThemselves) {
    Scene* scene = Scene::create();
    director().runWithScene(scene);
    CountingAction* shortOne = CountingAction::create(2);
    shortOne->setTag(5);
    shortOne->retain();
    scene->runAction(shortOne);
    EXPECT_EQ(scene->getActionByTag(5), shortOne);
    director().mainLoop(0.1f);
    director().mainLoop(0.1f);
    // The action is finished after two frames. This third one shows that it is not stepped again,
    // as `stepped` stays at 2, nor stopped a second time.
    director().mainLoop(0.1f);
    EXPECT_EQ(shortOne->stepped, 2);
    EXPECT_EQ(shortOne->stopped, 1);
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
    shortOne->release();

    // An action whose step removes its own node from the scene (a call-function at the end).
    class RemoveTarget : public Action {
    public:
        // Takes the node out of its parent while the engine is still inside this action's step, so
        // the stepping loop has to cope with an action that vanishes under it.
        void step(float) override { getTarget()->removeFromParent(); }
    };
    Node* doomed = Node::create();
    scene->addChild(doomed);
    auto* remover = new RemoveTarget();
    doomed->runAction(remover);
    // From here the test holds no reference, so the action lives only as long as the engine keeps
    // it, even during the step that removes its node.
    remover->release();
    director().mainLoop(0.1f);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(NodeTest, TransformsMapBetweenNodeAndWorldSpace) {
    Node* root = Node::create();
    root->setPosition(100.f, 50.f);
    root->setScale(2.f);
    Node* child = Node::create();
    child->setContentSize(Size(40.f, 20.f));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10.f, 10.f);
    child->setRotation(90.f);  // clockwise
    root->addChild(child);

    // The child's centre sits at its position in the parent.
    expectNear(child->getNodeToParentTransform().apply(Vec2(20.f, 10.f)), Vec2(10.f, 10.f));
    // Clockwise: the node's +x axis points down in the parent.
    expectNear(child->getNodeToParentTransform().apply(Vec2(21.f, 10.f)), Vec2(10.f, 9.f));
    // The child's centre is (10, 10) in the root. Scaled by 2 and moved by (100, 50) it lands at
    // (120, 70).
    expectNear(child->convertToWorldSpace(Vec2(20.f, 10.f)), Vec2(120.f, 70.f));

    // The 40 × 20 node turns about its centre at (10, 10), so it reaches 10 to each side and 20 up
    // and down: x from 0 to 20, y from -10 to 30.
    const Rect box = child->getBoundingBox();  // rotated: 20 wide, 40 high
    EXPECT_NEAR(box.origin.x, 0.f, kEpsilon);
    EXPECT_NEAR(box.origin.y, -10.f, kEpsilon);
    EXPECT_NEAR(box.size.width, 20.f, kEpsilon);
    EXPECT_NEAR(box.size.height, 40.f, kEpsilon);

    // The round trip is tried at the node's origin, at a point outside it and at its far corner.
    for (const Vec2& p : {Vec2(0.f, 0.f), Vec2(3.f, -7.f), Vec2(40.f, 20.f)}) {
        expectNear(child->convertToNodeSpace(child->convertToWorldSpace(p)), p);
    }

    Node* flat = Node::create();
    flat->setScaleX(0.f);  // no inverse: conversions must not produce garbage
    const Vec2 inside = flat->convertToNodeSpace(Vec2(5.f, 5.f));
    // Only finiteness is required; which point comes back for a flattened node is left open.
    EXPECT_TRUE(std::isfinite(inside.x) && std::isfinite(inside.y));
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyFromParentsThatCascade) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    child->setOpacity(128);
    grandchild->setOpacity(255);
    // The parent does not cascade yet, so the child shows its own value unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    parent->setCascadeOpacityEnabled(true);
    // Own value times the parent's displayed value over 255: 128 × 128 / 255 is about 64.
    // Switching the flag on updates the children without another setOpacity.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child does not cascade";
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    parent->setColor(Color3B(255, 0, 128));
    child->setColor(Color3B(128, 255, 255));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 255, 255));
    parent->setCascadeColorEnabled(true);
    // Colour cascades per channel: red 128 × 255 / 255 = 128, green 255 × 0 / 255 = 0, blue 255 ×
    // 128 / 255 = 128.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 128));
}

TEST_F(NodeTest, VisitDrawsNegativeZBelowTheNodeAndSkipsHiddenSubtrees) {
    std::vector<std::string> drawn;
    class Recording : public Node {
    public:
        Recording(std::string label, std::vector<std::string>* out) : label_(std::move(label)), out_(out) {}
        // Notes the horizontal offset and the opacity handed down from above, not the node's own
        // opacity, so the list shows order, transform and cascade at once.
        void draw(Renderer&, const AffineTransform& transform, uint8_t parentOpacity) override {
            out_->push_back(label_ + "@" + std::to_string(static_cast<int>(transform.tx)) + "/" +
                            std::to_string(parentOpacity));
        }

    private:
        std::string label_;
        std::vector<std::string>* out_;
    };
    auto make = [&](const std::string& label) {
        auto* node = new Recording(label, &drawn);
        node->autorelease();
        return node;
    };
    Node* root = make("root");
    root->setOpacity(128);
    root->setCascadeOpacityEnabled(true);
    Node* below = make("below");
    Node* above = make("above");
    Node* hidden = make("hidden");
    hidden->addChild(make("under hidden"));
    hidden->setVisible(false);
    above->setPosition(10.f, 0.f);
    // Added out of draw order on purpose of the check: z decides the place, not arrival.
    root->addChild(above, 1);
    root->addChild(below, -1);
    root->addChild(hidden, 0);

    // Node's drawing hooks never touch the renderer; the rendering module supplies a real one.
    alignas(std::max_align_t) unsigned char noRenderer[64] = {};
    root->visit(*reinterpret_cast<Renderer*>(noRenderer), AffineTransform::IDENTITY, 255);
    // The root receives the 255 passed to visit, while its children receive 128 because it
    // cascades. The child at z -1 comes before the root, and neither the hidden node nor the child
    // under it appears.
    EXPECT_EQ(drawn, (std::vector<std::string>{"below@0/128", "root@0/255", "above@10/128"}));

    std::vector<Node*> order;
    // Gives the same order as visit without drawing, and leaves out the hidden subtree too.
    root->collectDrawOrder(order);
    EXPECT_EQ(order, (std::vector<Node*>{below, root, above}));
}

TEST_F(NodeTest, UserObjectIsRetainedUntilReplaced) {
    Node* node = Node::create();
    Ref* object = new Ref();
    node->setUserObject(object);
    // One reference from `new` and one from the node. Replacing the object with null drops the
    // node's, and the last release gives back the test's own.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}
