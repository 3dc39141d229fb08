// One frame of the action manager over a 500- and a 5,000-node scene, each node running the kinds of
// actions the screens use (a forever spinner, an eased sequence of moves and fades); and the
// loading of a dialog-sized layout.
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LayoutLoader.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace engine;

// Both actions of a node repeat forever, so the load per frame does not run out however many
// iterations are made.
static void BM_ActionFrame(benchmark::State& state) {
    setLogToStderr(false);
    Director::shared().reset();
    Scene* scene = Scene::create();
    Director::shared().runWithScene(scene);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 480), static_cast<float>(i % 800));
        scene->addChild(node);
        node->runAction(RepeatForever::create(RotateBy::create(8.f, 360.f)));
        // One round lasts 0.3 + 0.2 + 0.5 + 0.2 = 1.2 seconds, or 72 frames of 1/60 second. The
        // moves of +10 and -10 cancel out, so the nodes do not drift during a long run.
        node->runAction(RepeatForever::create(Sequence::create(
            EaseBackOut::create(MoveBy::create(0.3f, Vec2(10.f, 0.f))), FadeTo::create(0.2f, 100),
            EaseElasticOut::create(MoveBy::create(0.5f, Vec2(-10.f, 0.f))), FadeIn::create(0.2f))));
    }
    // Steps the action manager directly rather than through mainLoop(), to time the actions alone.
    // Items are nodes, each with two actions.
    for (auto _ : state) Director::shared().getActionManager()->update(1.f / 60.f);
    state.SetItemsProcessed(state.iterations() * count);
    Director::shared().reset();
}
BENCHMARK(BM_ActionFrame)->ArgName("nodes")->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

static void BM_LoadDialogLayout(benchmark::State& state) {
    setLogToStderr(false);
    std::string json = R"({"kind": "Node", "name": "root", "size": [480, 800], "children": [
        {"kind": "Layout", "name": "toplo", "sizePercent": [1, 1], "touchEnabled": true,
         "backgroundColor": [0, 0, 0], "backgroundOpacity": 160, "children": [
           {"kind": "Layout", "name": "dialo", "size": [420, 280], "anchor": [0.5, 0.5], "positionPercent": [0.5, 0.5],
            "children": [)";
    // Adds the buttons b0 to b19. The comma goes before each button but the first, since JSON
    // allows none after the last. The raw string stops right after the b so that the number can
    // follow, and the next one starts with the closing quote of the name.
    for (int i = 0; i < 20; ++i) {
        json += std::string(i ? "," : "") + R"({"kind": "Button", "name": "b)" + std::to_string(i) +
                R"(", "size": [100, 40], "position": [50, 50], "title": "", "zoomScale": 0})";
    }
    // Closes, from the inside out, the children list and the object of dialo, then of toplo, then
    // of root.
    json += "]}]}]}";
    for (auto _ : state) {
        Node* root = ui::LayoutLoader::createNodeFromString(json, "bench.json");
        benchmark::DoNotOptimize(root);
        // Releases the autoreleased nodes of this iteration, which would otherwise pile up while
        // the loop runs. It is inside the timed part, so the cost of freeing is included, and root
        // must not be used after it.
        AutoreleasePool::current().drain();
    }
}
BENCHMARK(BM_LoadDialogLayout)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
