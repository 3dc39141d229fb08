// Costs of the engine core's per-frame work: event dispatch, timers, the main-thread queue,
// property-list reading and node transforms.
#include <benchmark/benchmark.h>

#include <thread>

#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/PropertyList.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

using namespace engine;

namespace {

// The listeners share one event name, so a single dispatch runs all of them. Items count listener
// calls: 1,000 iterations with Arg(64) are reported as 64,000 items, which makes the rates of the
// three sizes comparable.
void BM_DispatchCustomEvent(benchmark::State& state) {
    Director::shared().reset();
    EventDispatcher& dispatcher = *Director::shared().getEventDispatcher();
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        // The listener keeps a reference to the local counter, so nothing may dispatch this event
        // once the function has returned.
        dispatcher.addCustomEventListener("n.response", [&calls](EventCustom*) { ++calls; });
    }
    int payload = 0;
    for (auto _ : state) {
        dispatcher.dispatchCustomEvent("n.response", &payload);
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Director::shared().reset();
}
BENCHMARK(BM_DispatchCustomEvent)->Arg(1)->Arg(8)->Arg(64);

// The receiving thread dispatches while the main thread does the same: the cost of sharing.
void BM_DispatchWhileAnotherThreadDispatches(benchmark::State& state) {
    Director::shared().reset();
    EventDispatcher& dispatcher = *Director::shared().getEventDispatcher();
    // Atomic because the listeners run on both threads at once.
    std::atomic<int> calls{0};
    for (int i = 0; i < 4; ++i) {
        dispatcher.addCustomEventListener("n_network", [&calls](EventCustom*) { calls.fetch_add(1); });
    }
    std::atomic<bool> stop{false};
    // Starts before the timed loop and dispatches without pause; only the dispatches of the
    // benchmark's own thread are timed.
    std::thread other([&] {
        while (!stop.load()) {
            dispatcher.dispatchCustomEvent("n_network");
        }
    });
    for (auto _ : state) {
        dispatcher.dispatchCustomEvent("n_network");
    }
    // The flag has to be set before join(), or the other thread would loop forever. The join comes
    // before the reset because that thread still uses the dispatcher and, by reference, the locals
    // above.
    stop = true;
    other.join();
    Director::shared().reset();
}
BENCHMARK(BM_DispatchWhileAnotherThreadDispatches);

void BM_SchedulerUpdate(benchmark::State& state) {
    Scheduler scheduler;
    // The address of each element is passed as a timer's target, giving N different targets under
    // the same name. The vector is not resized afterwards, so the addresses stay valid.
    std::vector<int> targets(static_cast<size_t>(state.range(0)));
    int runs = 0;
    for (int& target : targets) {
        scheduler.schedule([&runs](float) { ++runs; }, &target, 0.f, false, "update");
    }
    for (auto _ : state) {
        scheduler.update(1.f / 60);
    }
    benchmark::DoNotOptimize(runs);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SchedulerUpdate)->Arg(10)->Arg(100)->Arg(1000);

void BM_MainThreadQueue(benchmark::State& state) {
    Scheduler scheduler;
    int runs = 0;
    for (auto _ : state) {
        // Queueing and running are timed together, on one thread, so contention for the queue is
        // not part of the figure. The item rate is per queued function.
        for (int i = 0; i < 100; ++i) {
            scheduler.performFunctionInMainThread([&runs] { ++runs; });
        }
        scheduler.runFunctionsInMainThread();
    }
    benchmark::DoNotOptimize(runs);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MainThreadQueue);

void BM_ParseChatPhraseList(benchmark::State& state) {
    ValueVector phrases;
    for (int i = 0; i < 500; ++i) {
        phrases.push_back(Value("Phrase number " + std::to_string(i) + " & <friends>"));
    }
    // Serialized once, outside the loop, so that only the parsing is timed.
    const std::string text = PropertyList::serialize(Value(phrases));
    for (auto _ : state) {
        Value out;
        std::string error;
        PropertyList::parse(text.data(), text.size(), out, error);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseChatPhraseList);

void BM_WorldTransformDepth10(benchmark::State& state) {
    Director::shared().reset();
    Node* root = Node::create();
    // The root has no parent, so this hold keeps the chain for the length of the loop. The release
    // after the loop gives it up, and leaf must not be used from then on.
    root->retain();
    Node* leaf = root;
    for (int i = 0; i < 10; ++i) {
        Node* child = Node::create();
        // Each level moves, turns and scales, so none of the ten transforms is an identity. Down
        // the chain the rotations add up to 100 degrees and the scales multiply to about 2.59 (1.1
        // to the tenth power).
        child->setPosition(3.f, 4.f);
        child->setRotation(10.f);
        child->setScale(1.1f);
        leaf->addChild(child);
        leaf = child;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaf->convertToWorldSpace(Vec2(1.f, 1.f)));
    }
    root->release();
    Director::shared().reset();
}
BENCHMARK(BM_WorldTransformDepth10);

}  // namespace

// Written out instead of BENCHMARK_MAIN() so that logging to standard error is off before the
// first benchmark runs.
int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
