// The texture cache: one texture per file, asynchronous loads that finish on the main thread
// in the order queued (a missing file and an already cached one included), and removal.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "DrawFixture.h"
#include "engine/image/Texture2D.h"

using namespace drawtest;
using engine::Director;
using engine::Texture2D;
using engine::TextureCache;

using TextureCacheTest = DrawTest;

TEST_F(TextureCacheTest, LoadsEachFileOnceAndForgetsOnRequest) {
    writeBlocks("a.png", {{RED}}, 2);
    TextureCache& cache = TextureCache::shared();
    Texture2D* first = cache.addImage("a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.addImage("a.png"), first);
    EXPECT_EQ(cache.addImage(path("a.png")), first) << "the same file by its full path";
    EXPECT_EQ(cache.getTextureForKey("a.png"), first);
    EXPECT_EQ(cache.addImage("missing.png"), nullptr);
    EXPECT_TRUE(logged("missing.png"));

    first->retain();  // someone still uses it
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("a.png"), first);
    first->release();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

namespace {

// Stands in for the main-thread queue: collects what the worker posts and lets the test wait
// for it on a condition instead of polling.
class PostedQueue {
public:
    void post(std::function<void()> function) {
        std::lock_guard<std::mutex> lock(mutex_);
        functions_.push_back(std::move(function));
        changed_.notify_all();
    }
    // Waits (bounded) until `count` functions were posted, then runs them here, in order.
    bool runWhenPosted(size_t count) {
        std::vector<std::function<void()>> ready;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return functions_.size() >= count; })) return false;
            ready.swap(functions_);
        }
        for (auto& f : ready) f();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::function<void()>> functions_;
};

}  // namespace

TEST_F(TextureCacheTest, AsyncLoadsCompleteOnTheCallingThreadInQueueOrder) {
    for (const char* name : {"one.png", "two.png", "three.png"}) writeBlocks(name, {{GREEN}}, 4);
    PostedQueue mainQueue;
    TextureCache cache([&](std::function<void()> f) { mainQueue.post(std::move(f)); });
    Texture2D* cached = cache.addImage("two.png");
    std::vector<std::string> order;
    std::vector<Texture2D*> results;
    const std::thread::id mainThread = std::this_thread::get_id();
    for (const char* name : {"one.png", "missing.png", "two.png", "three.png"}) {
        cache.addImageAsync(name, [&, name](Texture2D* texture) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            order.push_back(name);
            results.push_back(texture);
        });
    }
    EXPECT_TRUE(order.empty()) << "nothing completes before the main thread runs it";
    ASSERT_TRUE(mainQueue.runWhenPosted(4));
    ASSERT_EQ(order, (std::vector<std::string>{"one.png", "missing.png", "two.png", "three.png"}));
    EXPECT_NE(results[0], nullptr);
    EXPECT_EQ(results[1], nullptr);
    EXPECT_EQ(results[2], cached) << "an already cached file gives the same texture";
    EXPECT_EQ(results[3]->getPixelsWide(), 4);
    EXPECT_EQ(cache.getTextureForKey("three.png"), results[3]);
    EXPECT_TRUE(logged("missing.png"));
    cache.waitForQuit();
}

TEST_F(TextureCacheTest, SharedCacheCompletesThroughTheDirectorAndRestartsAfterQuitting) {
    writeBlocks("a.png", {{RED}}, 2);
    TextureCache& cache = TextureCache::shared();
    cache.waitForQuit();
    int completed = 0;
    cache.addImageAsync("a.png", [&](Texture2D* texture) { completed += texture != nullptr; });
    // The worker is a real thread: run frames until its result arrives, bounded in time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (completed == 0 && std::chrono::steady_clock::now() < deadline) {
        Director::shared().mainLoop(1.f / 60);
        std::this_thread::yield();
    }
    EXPECT_EQ(completed, 1);
    cache.waitForQuit();  // joins; a second call is harmless
    cache.waitForQuit();
}
