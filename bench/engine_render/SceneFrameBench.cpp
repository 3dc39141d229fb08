// One frame of a 500-node scene without a display: the update (timers and actions) and the
// software-rendered 480 × 800 frame. Targets: under 1 ms and under 8 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/actions/ActionInterval.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

// A 32 × 32 picture with a soft edge, so that blending is exercised.
engine::Texture2D* makeBall() {
    engine::Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = image.pixelAt(x, y);
            float d = std::hypot(x - 15.5f, y - 15.5f);
            p[0] = uint8_t(8 * x);
            p[1] = uint8_t(8 * y);
            p[2] = 200;
            p[3] = d < 14 ? 255 : d < 16 ? 128 : 0;
        }
    auto* texture = new engine::Texture2D();
    texture->initWithImage(image);
    return texture;
}

// 1 background layer, 24 panels of 20 sprites each, and 19 more sprites: 500 nodes, every sprite
// turning, a third of them also moving back and forth.
void buildScene() {
    engine::Director& director = engine::Director::shared();
    director.reset();
    director.setFrameSize(engine::Size(480, 800));
    director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(30, 40, 60, 255)));
    engine::Texture2D* ball = makeBall();
    int made = 2;  // the scene and the background
    for (int panel = 0; panel < 24 && made < 500; ++panel) {
        engine::Node* group = engine::Node::create();
        group->setPosition(float(40 + (panel % 4) * 120), float(60 + (panel / 4) * 130));
        scene->addChild(group);
        ++made;
        for (int i = 0; i < 20 && made < 500; ++i, ++made) {
            engine::Sprite* sprite = engine::Sprite::createWithTexture(ball);
            sprite->setPosition(float((i % 5) * 20), float((i / 5) * 25));
            sprite->setScale(0.6f + 0.05f * float(i % 5));
            sprite->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.f, 360.f)));
            if (i % 3 == 0) {
                sprite->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::MoveBy::create(0.5f, engine::Vec2(10, 0)), engine::MoveBy::create(0.5f, engine::Vec2(-10, 0)))));
            }
            group->addChild(sprite);
        }
    }
    while (made < 500) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(ball);
        sprite->setPosition(float(20 * (made % 24)), 780.f);
        scene->addChild(sprite);
        ++made;
    }
    ball->release();
    director.runWithScene(scene);
    director.mainLoop(0.f);
}

void BM_UpdateFrame500Nodes(benchmark::State& state) {
    engine::setLogToStderr(false);
    buildScene();
    for (auto _ : state) engine::Director::shared().mainLoop(1.f / 60.f);
    engine::Director::shared().reset();
}
BENCHMARK(BM_UpdateFrame500Nodes)->Unit(benchmark::kMicrosecond);

// The argument turns the filtering of scaled pictures on (1) or off (0).
void BM_DrawFrame500Nodes480x800(benchmark::State& state) {
    engine::setLogToStderr(false);
    buildScene();
    engine::Image frame(480, 800);
    engine::Renderer renderer(&frame, 1.f);
    renderer.setSmoothSampling(state.range(0) != 0);
    for (auto _ : state) {
        renderer.clear(engine::Color4B(0, 0, 0, 255));
        engine::Director::shared().getRunningScene()->visit(renderer, engine::AffineTransform::IDENTITY, 255);
        benchmark::DoNotOptimize(frame.getData());
    }
    engine::Director::shared().reset();
}
BENCHMARK(BM_DrawFrame500Nodes480x800)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
