#include "engine/backend/Backend.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/InputDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// A square node that records what its touch listener hears, as "name:phase".
struct Target {
    Node* node = nullptr;
    EventListenerTouchOneByOne* listener = nullptr;
};

class TouchDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogToStderr(false);
        Director::shared().reset();
        InputDispatcher::shared().reset();
        scene = Scene::create();
        Director::shared().runWithScene(scene);
    }
    void TearDown() override {
        InputDispatcher::shared().reset();
        Director::shared().reset();
    }

    // A node covering [x, x+size] × [y, y+size] in world space, claiming touches inside it.
    Target addTarget(Node* parent, const std::string& name, float x, float y, float size, bool swallow, int z = 0) {
        Target t;
        t.node = Node::create();
        t.node->setName(name);
        t.node->setContentSize(Size(size, size));
        const Vec2 local = parent->convertToNodeSpace(Vec2(x, y));
        t.node->setPosition(local);
        parent->addChild(t.node, z);
        t.listener = EventListenerTouchOneByOne::create();
        t.listener->setSwallowTouches(swallow);
        Node* node = t.node;
        t.listener->onTouchBegan = [this, node, name](Touch* touch, Event*) {
            const Vec2 p = node->convertToNodeSpace(touch->getLocation());
            const Size s = node->getContentSize();
            const bool inside = p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
            if (inside) heard.push_back(name + ":began");
            return inside;
        };
        t.listener->onTouchMoved = [this, name](Touch*, Event*) { heard.push_back(name + ":moved"); };
        t.listener->onTouchEnded = [this, name](Touch*, Event*) { heard.push_back(name + ":ended"); };
        t.listener->onTouchCancelled = [this, name](Touch*, Event*) { heard.push_back(name + ":cancelled"); };
        Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(t.listener, t.node);
        return t;
    }

    void tap(float x, float y) {
        InputDispatcher::shared().touchBegan(0, Vec2(x, y));
        InputDispatcher::shared().touchEnded(0, Vec2(x, y));
    }

    Scene* scene = nullptr;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

}  // namespace

// The node drawn on top is asked first; when it swallows, the one below hears nothing.
TEST_F(TouchDispatchTest, TopmostSwallowingListenerTakesTheTouch) {
    addTarget(scene, "below", 0, 0, 100, true, 0);
    addTarget(scene, "above", 50, 50, 100, true, 1);
    tap(60, 60);
    EXPECT_EQ(heard, (Heard{"above:began", "above:ended"}));
    heard.clear();
    tap(10, 10);  // only the lower one is there
    EXPECT_EQ(heard, (Heard{"below:began", "below:ended"}));
}

TEST_F(TouchDispatchTest, NonSwallowingListenerLetsTheTouchThrough) {
    addTarget(scene, "below", 0, 0, 100, true, 0);
    addTarget(scene, "above", 0, 0, 100, false, 1);
    InputDispatcher::shared().touchBegan(3, Vec2(10, 10));
    InputDispatcher::shared().touchMoved(3, Vec2(12, 12));
    InputDispatcher::shared().touchEnded(3, Vec2(12, 12));
    EXPECT_EQ(heard, (Heard{"above:began", "below:began", "above:moved", "below:moved", "above:ended", "below:ended"}));
}

// A hidden node never gets a touch, nor does a node whose ancestor is hidden.
TEST_F(TouchDispatchTest, HiddenNodesAndTheirChildrenGetNoTouch) {
    Target bottom = addTarget(scene, "bottom", 0, 0, 200, true, 0);
    Target hidden = addTarget(scene, "hidden", 0, 0, 200, true, 1);
    Node* group = Node::create();
    scene->addChild(group, 2);
    addTarget(group, "child", 0, 0, 200, true, 0);
    hidden.node->setVisible(false);
    group->setVisible(false);
    tap(20, 20);
    EXPECT_EQ(heard, (Heard{"bottom:began", "bottom:ended"}));
    (void)bottom;
}

// A full-screen overlay that takes every touch (a dialog background, the busy overlay) blocks the
// screen below it until it goes; pausing the screen's listeners blocks it too.
TEST_F(TouchDispatchTest, OverlayTakingEveryTouchBlocksTheScreenBelow) {
    addTarget(scene, "button", 10, 10, 50, true, 0);
    Node* overlay = Node::create();
    scene->addChild(overlay, 100);
    auto* blocker = EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    blocker->onTouchBegan = [](Touch*, Event*) { return true; };
    Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(blocker, overlay);
    tap(20, 20);
    EXPECT_TRUE(heard.empty());
    overlay->removeFromParent();
    tap(20, 20);
    EXPECT_EQ(heard, (Heard{"button:began", "button:ended"}));
    heard.clear();
    Director::shared().getEventDispatcher()->pauseEventListenersForTarget(scene, true);
    tap(20, 20);
    EXPECT_TRUE(heard.empty());
    Director::shared().getEventDispatcher()->resumeEventListenersForTarget(scene, true);
    tap(20, 20);
    EXPECT_EQ(heard, (Heard{"button:began", "button:ended"}));
}

// Hit testing works in world space, through the parents' scale and position.
TEST_F(TouchDispatchTest, HitTestingFollowsTheParentsTransform) {
    Node* group = Node::create();
    group->setPosition(100, 100);
    group->setScale(2.f);
    scene->addChild(group);
    addTarget(group, "scaled", 120, 120, 10, true);  // 10 local units = 20 world units
    tap(135, 135);
    EXPECT_EQ(heard, (Heard{"scaled:began", "scaled:ended"}));
    heard.clear();
    tap(145, 145);
    EXPECT_TRUE(heard.empty());
}

// Later phases go to whoever claimed the touch, even when the finger leaves the node; a node
// that goes away while the finger is down hears nothing more, and nothing dangles.
TEST_F(TouchDispatchTest, LaterPhasesGoOnlyToTheClaimers) {
    Target a = addTarget(scene, "a", 0, 0, 50, true);
    addTarget(scene, "b", 100, 0, 50, true);
    InputDispatcher::shared().touchBegan(1, Vec2(10, 10));
    InputDispatcher::shared().touchMoved(1, Vec2(120, 10));
    InputDispatcher::shared().touchEnded(1, Vec2(120, 10));
    EXPECT_EQ(heard, (Heard{"a:began", "a:moved", "a:ended"}));
    heard.clear();
    InputDispatcher::shared().touchBegan(2, Vec2(10, 10));
    a.node->removeFromParent();
    InputDispatcher::shared().touchEnded(2, Vec2(10, 10));
    EXPECT_EQ(heard, (Heard{"a:began"}));
}

TEST_F(TouchDispatchTest, CancellingAllTouchesTellsEveryClaimer) {
    addTarget(scene, "a", 0, 0, 50, true);
    addTarget(scene, "b", 100, 0, 50, true);
    InputDispatcher::shared().touchBegan(1, Vec2(10, 10));
    InputDispatcher::shared().touchBegan(2, Vec2(110, 10));
    InputDispatcher::shared().cancelAllTouches();
    InputDispatcher::shared().touchEnded(1, Vec2(10, 10));  // already over: ignored
    EXPECT_EQ(heard, (Heard{"a:began", "b:began", "a:cancelled", "b:cancelled"}));
}

TEST_F(TouchDispatchTest, BackKeyReachesKeyboardListeners) {
    std::vector<std::string> keys;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        keys.push_back(code == EventKeyboard::KeyCode::KEY_BACK ? "back" : "other");
    };
    Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    InputDispatcher::shared().backKey();
    EXPECT_EQ(keys, (std::vector<std::string>{"back"}));
}

// The desktop window is 338 × 600 pixels showing the 480 × 800 design area at fixed height:
// a click in window pixels (y down) lands on the design point under it.
TEST_F(TouchDispatchTest, BackendClicksArriveInDesignPoints) {
    Director::shared().setFrameSize(Size(338, 600));
    Director::shared().setDesignResolutionSize(480, 800, ResolutionPolicy::FIXED_HEIGHT);
    const Vec2 corner = Director::shared().convertFramePointToDesign(Vec2(10, 590));
    addTarget(scene, "corner", corner.x - 5, corner.y - 5, 40, true);
    BackendEvent down;
    down.type = BackendEvent::Type::TOUCH_BEGAN;
    down.x = 10;
    down.y = 590;  // near the bottom-left corner of the window
    BackendEvent up = down;
    up.type = BackendEvent::Type::TOUCH_ENDED;
    InputDispatcher::shared().handle(down);
    InputDispatcher::shared().handle(up);
    EXPECT_EQ(heard, (Heard{"corner:began", "corner:ended"}));
    heard.clear();
    down.y = 10;  // top-left: far from the target
    up.y = 10;
    InputDispatcher::shared().handle(down);
    InputDispatcher::shared().handle(up);
    EXPECT_TRUE(heard.empty());
    BackendEvent background;
    background.type = BackendEvent::Type::ENTER_BACKGROUND;
    down.y = 590;
    InputDispatcher::shared().handle(down);
    InputDispatcher::shared().handle(background);
    EXPECT_EQ(heard, (Heard{"corner:began", "corner:cancelled"}));
}
