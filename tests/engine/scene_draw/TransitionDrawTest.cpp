// A fade draws its colour over the scenes through the renderer, as the director runs it.
#include "DrawFixture.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Transition.h"

using namespace drawtest;
using engine::Color3B;
using engine::Color4B;
using engine::Director;
using engine::LayerColor;
using engine::Scene;
using engine::TransitionFade;

using TransitionDraw = DrawTest;

namespace {

Scene* filledScene(const Color4B& color) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(color));
    return scene;
}

}  // namespace

// A one-second fade from a white scene to a green one, sampled at points of its course.
TEST_F(TransitionDraw, FadeCoversTheScenesWithItsColour) {
    struct Case {
        const char* name;
        Color3B fadeColor;
        float elapsed;
        Color4B expected;
    };
    const Case cases[] = {
        {"a quarter: the outgoing scene half covered", Color3B::BLACK, 0.25f, Color4B(127, 127, 127, 255)},
        {"halfway: only the colour", Color3B::BLACK, 0.5f, BLACK},
        {"three quarters: the incoming scene half covered", Color3B::BLACK, 0.75f, Color4B(0, 127, 0, 255)},
        {"halfway to red", Color3B(255, 0, 0), 0.5f, RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Director& director = Director::shared();
        director.reset();
        director.runWithScene(filledScene(WHITE));
        director.replaceScene(TransitionFade::create(1.f, filledScene(GREEN), c.fadeColor));
        director.mainLoop(0.f);  // the transition starts; its time counts from the next frame
        ASSERT_TRUE(director.isInTransition());
        director.mainLoop(c.elapsed);
        ASSERT_TRUE(director.isInTransition());
        draw(director.getRunningScene());
        const Color4B pixel = at(50, 50);
        EXPECT_NEAR(pixel.r, c.expected.r, 2);
        EXPECT_NEAR(pixel.g, c.expected.g, 2);
        EXPECT_NEAR(pixel.b, c.expected.b, 2);
    }
    // Once over, the incoming scene shows uncovered.
    Director::shared().mainLoop(1.f);
    ASSERT_FALSE(Director::shared().isInTransition());
    draw(Director::shared().getRunningScene());
    EXPECT_EQ(at(50, 50), GREEN);
}
