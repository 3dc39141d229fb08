/*
 * Sends custom events through the director's dispatcher and checks which listeners run, and in
 * what order. Most tests let listeners append a label to a shared list and compare it whole, so a
 * missing, extra or misplaced call shows up. Fixed priorities run from low to high, with
 * node-bound listeners between the negative and the positive ones, topmost node first. The last
 * two tests add a second thread that dispatches while the main thread changes the listeners.
 */
#include "engine/base/EventDispatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/support/EngineTestSupport.h"

using namespace engine;

namespace {

class EventDispatcherTest : public enginetest::DirectorTest {
protected:
    EventDispatcher& dispatcher() { return *director().getEventDispatcher(); }

    // Adds a listener for "e" that appends `label` to calls.
    EventListenerCustom* record(const std::string& label, int priority) {
        // The label is captured by value because the callback outlives this call; `this` is the
        // fixture, which holds `calls`.
        auto* listener = EventListenerCustom::create("e", [this, label](EventCustom*) { calls.push_back(label); });
        dispatcher().addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Has no lock, so tests that use it must let just one thread dispatch at a time.
    std::vector<std::string> calls;
};

}  // namespace

// The listeners are added in mixed order, so neither the order of adding nor its reverse would
// give the expected list.
TEST_F(EventDispatcherTest, LowerFixedPriorityRunsFirstAndEqualOnesInTheOrderAdded) {
    record("3", 3);
    record("1a", 1);
    record("2", 2);
    record("1b", 1);
    record("-5", -5);
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"-5", "1a", "1b", "2", "3"}));
}

TEST_F(EventDispatcherTest, EventCarriesItsNameAndUserDataAndOnlyReachesThatName) {
    int payload = 42;
    std::string seenName;
    void* seenData = nullptr;
    dispatcher().addCustomEventListener("n.response", [&](EventCustom* event) {
        seenName = event->getEventName();
        seenData = event->getUserData();
    });
    int others = 0;
    dispatcher().addCustomEventListener("n_network", [&](EventCustom*) { ++others; });
    dispatcher().dispatchCustomEvent("n.response", &payload);
    EXPECT_EQ(seenName, "n.response");
    // The dispatcher hands over the very pointer it was given, so the payload only has to live
    // until the dispatch returns.
    EXPECT_EQ(seenData, &payload);
    EXPECT_EQ(others, 0);

    dispatcher().removeCustomEventListeners("n.response");
    // Cleared first, so that a null afterwards proves the removed listener was not called again.
    seenData = nullptr;
    dispatcher().dispatchCustomEvent("n.response", &payload);
    EXPECT_EQ(seenData, nullptr);
    EXPECT_FALSE(dispatcher().hasEventListener("n.response"));
    EXPECT_TRUE(dispatcher().hasEventListener("n_network"));
}

// In the first dispatch "first" removes "later" and adds "added", and "self" removes itself, which
// leaves {first, self}. In the second, "added" has priority 0 and so comes before "first" with
// priority 1.
TEST_F(EventDispatcherTest, ListenersAddedDuringADispatchWaitAndRemovedOnesNeverRunAgain) {
    // Both pointers are declared ahead of the lambdas, which capture them by reference and see the
    // values assigned further down.
    EventListenerCustom* later = nullptr;
    EventListenerCustom* self = nullptr;
    auto* first = EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("first");
        if (later) {
            dispatcher().removeEventListener(later);  // has not run yet in this dispatch
            // Nulled so that the second dispatch does not remove the same listener again.
            later = nullptr;
        }
        // True only in the first dispatch. In the second, "added" has already written its label,
        // so the size is 2 here and no further listener is added.
        if (calls.size() == 1) {
            record("added", 0);  // runs from the next dispatch on
        }
    });
    dispatcher().addEventListenerWithFixedPriority(first, 1);
    self = EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("self");
        dispatcher().removeEventListener(self);
    });
    dispatcher().addEventListenerWithFixedPriority(self, 2);
    later = record("later", 3);

    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self"}));
    calls.clear();
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"added", "first"}));
}

// The disabled listener has the lowest priority and would run first if it were enabled; "after"
// would follow the stopper if propagation went on.
TEST_F(EventDispatcherTest, StopPropagationAndDisabledListeners) {
    auto* stopper = EventListenerCustom::create("e", [&](EventCustom* event) {
        calls.push_back("stopper");
        event->stopPropagation();
    });
    record("disabled", 0)->setEnabled(false);
    dispatcher().addEventListenerWithFixedPriority(stopper, 1);
    record("after", 2);
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"stopper"}));
}

TEST_F(EventDispatcherTest, AListenerIsRegisteredOnceAndCallbacklessOnesAreRefused) {
    auto* listener = record("once", 1);
    // The second registration is refused with a log message, so the listener still runs once per
    // dispatch.
    dispatcher().addEventListenerWithFixedPriority(listener, 2);
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"once"}));
    EXPECT_EQ(dispatcher().addCustomEventListener("x", nullptr), nullptr);
    EXPECT_TRUE(log.contains("already registered"));
}

// One pair of listeners is taken through its states in turn: off display, on display, paused with
// its subtree, paused alone, and removed. `calls` is cleared between steps so that each comparison
// covers one dispatch.
TEST_F(EventDispatcherTest, NodeBoundListenersFollowTheirNodeAndItsAncestors) {
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);

    auto bind = [&](Node* node, const std::string& label) {
        auto* listener = EventListenerCustom::create("touch", [this, label](EventCustom*) { calls.push_back(label); });
        dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    };
    // The parent is bound first, yet the child must run first: a child is drawn over its parent.
    bind(parent, "parent");
    bind(child, "child");

    dispatcher().dispatchCustomEvent("touch");
    EXPECT_TRUE(calls.empty()) << "listeners of nodes not on display stay quiet";

    director().runWithScene(scene);
    dispatcher().dispatchCustomEvent("touch");
    EXPECT_EQ(calls, (std::vector<std::string>{"child", "parent"})) << "the node drawn on top comes first";

    calls.clear();
    // The flag makes the pause recursive, so the child's listener falls silent together with the
    // parent's.
    dispatcher().pauseEventListenersForTarget(parent, true);
    dispatcher().dispatchCustomEvent("touch");
    EXPECT_TRUE(calls.empty());
    dispatcher().resumeEventListenersForTarget(parent, true);
    dispatcher().dispatchCustomEvent("touch");
    EXPECT_EQ(calls, (std::vector<std::string>{"child", "parent"}));

    calls.clear();
    parent->pause();  // the node's own listeners only
    dispatcher().dispatchCustomEvent("touch");
    EXPECT_EQ(calls, (std::vector<std::string>{"child"}));
    // Without this the parent would stay silent and the last step could not tell removal from
    // pausing.
    parent->resume();

    calls.clear();
    child->removeFromParent();  // cleanup removes its listeners
    dispatcher().dispatchCustomEvent("touch");
    EXPECT_EQ(calls, (std::vector<std::string>{"parent"}));
}

TEST_F(EventDispatcherTest, NodeBoundListenersComeBetweenNegativeAndPositiveFixedPriorities) {
    Scene* scene = Scene::create();
    Node* low = Node::create();
    Node* high = Node::create();
    scene->addChild(high, 5);
    scene->addChild(low, -1);
    director().runWithScene(scene);
    // The low node is bound first, so the expected order can only come from the z orders 5 and -1.
    for (auto [node, label] : {std::pair{low, "low node"}, std::pair{high, "high node"}}) {
        // Before C++20 a lambda may not capture a structured binding, so the label is copied to an
        // ordinary variable first.
        std::string text = label;
        dispatcher().addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("e", [this, text](EventCustom*) { calls.push_back(text); }), node);
    }
    record("fixed -1", -1);
    record("fixed 1", 1);
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"fixed -1", "high node", "low node", "fixed 1"}));
}

TEST_F(EventDispatcherTest, TheNotificationNodeIsAboveTheSceneAndOtherThreadsUseTheOrderAdded) {
    Scene* scene = Scene::create();
    Node* top = Node::create();
    // Even a z order of 100 inside the scene stays below the notification node.
    scene->addChild(top, 100);
    director().runWithScene(scene);
    Node* overlay = Node::create();
    director().setNotificationNode(overlay);
    auto bind = [&](Node* node, const std::string& label) {
        dispatcher().addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("touch", [this, label](EventCustom*) { calls.push_back(label); }), node);
    };
    // Bound as overlay, scene, top: this differs from the drawing order overlay, top, scene, so
    // the two dispatches below can be told apart.
    bind(overlay, "overlay");
    bind(scene, "scene");
    bind(top, "top");
    dispatcher().dispatchCustomEvent("touch");
    EXPECT_EQ(calls, (std::vector<std::string>{"overlay", "top", "scene"}));

    // Off the main thread the scene graph is not walked (it belongs to the main thread).
    calls.clear();
    std::thread other([&] { dispatcher().dispatchCustomEvent("touch"); });
    // Joining before `calls` is read makes the other thread's writes visible here and keeps two
    // threads from using the list at once.
    other.join();
    EXPECT_EQ(calls, (std::vector<std::string>{"overlay", "scene", "top"}));
    director().setNotificationNode(nullptr);
}

TEST_F(EventDispatcherTest, DestroyedNodeTakesItsListenersAlong) {
    Node* node = Node::create();  // never added anywhere
    // The node has two references now, this one and the pool's. The drain gives up the pool's, so
    // the release further down is the last and destroys the node at a known point.
    node->retain();
    AutoreleasePool::current().drain();
    dispatcher().addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("e", [this](EventCustom*) { calls.push_back("dead"); }), node);
    EXPECT_TRUE(dispatcher().hasEventListener("e"));
    node->release();
    EXPECT_FALSE(dispatcher().hasEventListener("e"));
}

// Another thread dispatches while the main thread dispatches, adds and removes listeners, and
// listeners themselves dispatch, add and remove. Nothing may deadlock or race (run under TSan).
TEST_F(EventDispatcherTest, DispatchFromAnotherThreadWhileTheMainThreadChangesListeners) {
    // Atomic because callbacks for the two threads' dispatches can run at the same time.
    std::atomic<int> received{0};
    std::atomic<int> nested{0};
    dispatcher().addCustomEventListener("n.response", [&](EventCustom* event) {
        // The payload is 1, so the sum counts the dispatches that reached this listener.
        received.fetch_add(*static_cast<int*>(event->getUserData()));
        dispatcher().dispatchCustomEvent("nested");  // dispatching from inside a listener
    });
    dispatcher().addCustomEventListener("nested", [&](EventCustom*) {
        nested.fetch_add(1);
        // Adding and removing from inside a callback, on either thread.
        EventListenerCustom* temporary = dispatcher().addCustomEventListener("scratch", [](EventCustom*) {});
        dispatcher().removeEventListener(temporary);
    });

    constexpr int rounds = 3000;
    std::thread receiver([&] {
        // Each thread sends the address of its own variable, so the payloads are not shared
        // between them.
        int one = 1;
        for (int i = 0; i < rounds; ++i) {
            dispatcher().dispatchCustomEvent("n.response", &one);
        }
    });
    int one = 1;
    for (int i = 0; i < rounds; ++i) {
        // Uses the name the other thread is dispatching, so the list of listeners changes while
        // that thread goes through it.
        EventListenerCustom* churn = dispatcher().addCustomEventListener("n.response", [](EventCustom*) {});
        dispatcher().dispatchCustomEvent("n.response", &one);
        dispatcher().removeEventListener(churn);
    }
    receiver.join();
    // Two threads with 3000 rounds each must give exactly 6000: no call of the lasting listener is
    // lost or doubled by the changes around it.
    EXPECT_EQ(received.load(), 2 * rounds);
    EXPECT_EQ(nested.load(), 2 * rounds);
    EXPECT_FALSE(dispatcher().hasEventListener("scratch"));
}

// Removing a listener outside a callback returns only after its call on another thread is over,
// so the caller may destroy what the callback uses right after the removal.
TEST_F(EventDispatcherTest, RemovalWaitsForTheCallRunningOnAnotherThread) {
    // Holds the removal back until the callback has begun; otherwise the listener might be removed
    // before the sender reaches it.
    enginetest::Latch entered;
    std::atomic<bool> inside{false};
    auto* listener = dispatcher().addCustomEventListener("slow", [&](EventCustom*) {
        // Set before the latch opens, so a removal that returned too early would still find it
        // true.
        inside = true;
        entered.open();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the work of a slow listener
        inside = false;
    });
    std::thread sender([&] { dispatcher().dispatchCustomEvent("slow"); });
    ASSERT_TRUE(entered.wait());
    dispatcher().removeEventListener(listener);
    EXPECT_FALSE(inside.load());
    sender.join();
}
