/*
 * Checks the process-wide notification centre, where an observer is known by its target address
 * and notification name and may be limited to one sender. postNotification has called the matching
 * observers, with the posted object, by the time it returns. Since the centre outlives each test,
 * the fixture removes its observers afterwards. The last test posts from two threads while
 * observers come and go.
 */
#include "engine/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/support/EngineTestSupport.h"

using engine::NotificationCenter;
using engine::Ref;

namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Callbacks left behind would refer to a destroyed fixture and could be called by a later
        // test's post.
        for (void* target : {static_cast<void*>(&a), static_cast<void*>(&b), static_cast<void*>(&c)}) {
            center.removeAllObservers(target);
        }
    }
    NotificationCenter& center = NotificationCenter::shared();
    // Only the addresses matter, as observer identities; the values are not read.
    int a = 0, b = 0, c = 0;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(NotificationCenterTest, ObserversGetPostsOfTheirNameAndSenderWithTheObject) {
    Ref sender, stranger;
    Ref* seen = nullptr;
    center.addObserver(&a, [&](Ref* object) { calls.push_back("a"); seen = object; }, "fb_profile");
    // Limited to `sender`, so the post by `stranger` must pass it by.
    center.addObserver(&b, [&](Ref*) { calls.push_back("b"); }, "fb_profile", &sender);
    center.addObserver(&c, [&](Ref*) { calls.push_back("c"); }, "fb_cover");
    // Same target and name as the first observer: the registration is ignored and the first
    // callback stays.
    center.addObserver(&a, [&](Ref*) { calls.push_back("duplicate"); }, "fb_profile");

    center.postNotification("fb_profile", &stranger);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_EQ(seen, &stranger);
    calls.clear();
    center.postNotification("fb_profile", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    calls.clear();
    center.removeObserver(&a, "fb_profile");
    center.postNotification("fb_profile", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    // The result is the number of observers removed, so a second call finds none and returns 0.
    EXPECT_EQ(center.removeAllObservers(&b), 1);
    EXPECT_EQ(center.removeAllObservers(&b), 0);
}

// In the first post "a" removes itself and "b" before "b" has its turn, and "c" still runs. The
// second post finds only "c", giving a, c, c.
TEST_F(NotificationCenterTest, ObserversMayRemoveThemselvesAndOthersDuringAPost) {
    center.addObserver(&a, [&](Ref*) {
        calls.push_back("a");
        center.removeObserver(&a, "n.connecting");
        center.removeAllObservers(&b);
    }, "n.connecting");
    center.addObserver(&b, [&](Ref*) { calls.push_back("b"); }, "n.connecting");
    center.addObserver(&c, [&](Ref*) { calls.push_back("c"); }, "n.connecting");
    center.postNotification("n.connecting");
    center.postNotification("n.connecting");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "c"}));
}

TEST_F(NotificationCenterTest, PostsFromAnotherThreadWhileTheMainThreadObservesAndRemoves) {
    std::atomic<int> received{0};
    center.addObserver(&a, [&](Ref*) { received.fetch_add(1); }, "tick");
    constexpr int rounds = 3000;
    std::thread poster([&] {
        for (int i = 0; i < rounds; ++i) {
            center.postNotification("tick");
        }
    });
    for (int i = 0; i < rounds; ++i) {
        // Observes the same name the other thread is posting, so the list changes under a running
        // post.
        center.addObserver(&b, [](Ref*) {}, "tick");
        center.postNotification("tick");
        center.removeObserver(&b, "tick");
    }
    poster.join();
    // Two threads with 3000 posts each: the lasting observer must see all 6000.
    EXPECT_EQ(received.load(), 2 * rounds);
}
