// Colour layers, clipping, render textures, screen capture and particles, drawn through the
// director with the hand-advanced clock.
#include <filesystem>
#include <fstream>

#include "DrawFixture.h"
#include "engine/base/Value.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

using namespace drawtest;
using engine::ClippingNode;
using engine::Color4B;
using engine::Director;
using engine::LayerColor;
using engine::ParticleSystemQuad;
using engine::RenderTexture;
using engine::Size;
using engine::Sprite;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

using LayerDraw = DrawTest;

// The layer made without a size covers the 100 × 100 window. The second one covers x 10 to 40 and
// y 10 to 30, so (20, 20) lies inside it and (41, 20) just beyond its right edge.
TEST_F(LayerDraw, ColourLayerFillsItsSizeAndFades) {
    LayerColor* whole = LayerColor::create(Color4B(0, 0, 255, 255));
    EXPECT_EQ(whole->getContentSize(), Size(100, 100)) << "the window's size";
    LayerColor* half = LayerColor::create(Color4B(255, 0, 0, 128), 30, 20);
    // The alpha of the colour becomes the node's opacity, which setOpacity can change later.
    EXPECT_EQ(half->getOpacity(), 128);
    half->setPosition(10, 10);
    whole->addChild(half);
    draw(whole);
    EXPECT_EQ(at(90, 90), BLUE);
    // Red at 128/255 over solid blue gives red 128 and leaves blue 255 × 127 / 255 = 127. The
    // tolerance of 1 allows for rounding in the blend.
    Color4B mixed = at(20, 20);
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.b, 127, 1);
    EXPECT_EQ(at(41, 20), BLUE);
    half->setOpacity(0);
    draw(whole);
    EXPECT_EQ(at(20, 20), BLUE);
}

// One row of the clipping table: the settings, and the colour expected over the opaque half of the
// stencil, over its clear half and off the picture.
struct ClipCase {
    const char* name;
    float threshold;
    bool inverted;
    Color4B insideOpaque, insideClear, outside;
};

TEST_F(LayerDraw, ClippingNodeShowsChildrenThroughItsStencil) {
    // Stencil picture 20 × 20: left half opaque, right half transparent.
    writeBlocks("mask.png", {{WHITE, Color4B(0, 0, 0, 0)}}, 10);
    // At threshold 1 the stencil's whole rectangle counts, whatever its alpha. At 0.5 pixels with
    // alpha 0 drop out, so only the left half shows the children. Inverting then shows the exact
    // opposite, including everything outside the picture.
    const ClipCase cases[] = {
        {"whole stencil", 1.f, false, GREEN, GREEN, BLACK},
        {"alpha threshold", 0.5f, false, GREEN, BLACK, BLACK},
        {"inverted", 0.5f, true, BLACK, GREEN, GREEN},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* mask = Sprite::create("mask.png");
        mask->setPosition(50, 50);  // covers 40..60 × 45..55, opaque 40..50
        ClippingNode* clip = ClippingNode::create(mask);
        clip->setAlphaThreshold(c.threshold);
        clip->setInverted(c.inverted);
        // The child fills the whole canvas with green, so a black sample can only be the work of
        // the clipping.
        clip->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 100, 100));
        draw(clip);
        EXPECT_EQ(at(45, 50), c.insideOpaque);
        EXPECT_EQ(at(55, 50), c.insideClear);
        EXPECT_EQ(at(80, 80), c.outside);
    }
    ClippingNode* noStencil = ClippingNode::create();
    noStencil->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 100, 100));
    draw(noStencil);
    EXPECT_EQ(at(50, 50), BLACK) << "without a stencil nothing shows";
}

TEST_F(LayerDraw, RenderTextureKeepsWhatWasDrawnAndSavesIt) {
    RenderTexture* target = RenderTexture::create(40, 20);
    ASSERT_NE(target, nullptr);
    // A size with a zero side is refused with null, so callers have to check the result.
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    // Clearing to full transparency makes alpha 0 the mark of a pixel that nothing was drawn on.
    // Drawing goes between this call and end().
    target->beginWithClear(0, 0, 0, 0);
    // Covers x 0 to 20 of the 40 wide target, so the sample at x = 5 is drawn and the one at x =
    // 30 is not.
    LayerColor* left = LayerColor::create(Color4B(255, 0, 0, 255), 20, 20);
    target->drawNode(left);
    target->end();
    engine::Image copy = target->newImage();
    EXPECT_EQ(copy.pixelAt(5, 5)[0], 255);
    EXPECT_EQ(copy.pixelAt(30, 5)[3], 0) << "the undrawn half stays clear";

    // Shown in a scene through its sprite, centred on its position.
    target->setPosition(50, 50);
    // Centred at (50, 50), the 40 × 20 picture spans x 30 to 70. So 35 falls in the red half, and
    // at 65 the clear half lets the black canvas through.
    draw(target);
    EXPECT_EQ(at(35, 50), RED);
    EXPECT_EQ(at(65, 50), BLACK);

    bool called = false;
    std::string savedPath;
    // The call returns before the callback has run. The lambda writes to locals by reference, so
    // they must live until the frame below has run it.
    EXPECT_TRUE(target->saveToFile("rt.png", true, [&](RenderTexture* rt, const std::string& file) {
        called = true;
        savedPath = file;
        EXPECT_EQ(rt, target);
    }));
    EXPECT_FALSE(called) << "the callback waits for the next frame";
    Director::shared().mainLoop(1.f / 60);
    ASSERT_TRUE(called);
    EXPECT_EQ(savedPath, engine::FileUtils::shared().getWritablePath() + "rt.png");
    engine::Image saved;
    ASSERT_TRUE(saved.initWithImageFile(savedPath));
    EXPECT_EQ(saved.getWidth(), 40);
    // The same pixel had alpha 0 in the copy above; the file stores it as opaque.
    EXPECT_EQ(saved.pixelAt(30, 5)[3], 255) << "saved without alpha";

    // A save whose callback never runs (the director reset first, as at exit) lets the
    // texture go all the same.
    RenderTexture* unsaved = RenderTexture::create(8, 8);
    ASSERT_NE(unsaved, nullptr);
    // Keeps the texture through the next frame, whose pool drain takes away the reference from
    // create().
    unsaved->retain();
    Director::shared().mainLoop(1.f / 60);  // only the test's reference is left
    ASSERT_EQ(unsaved->getReferenceCount(), 1u);
    // Starts true and only the callback clears it, so a true value after the reset proves that the
    // callback never ran.
    bool dropped = true;
    EXPECT_TRUE(unsaved->saveToFile("rt2.png", true, [&](RenderTexture*, const std::string&) { dropped = false; }));
    EXPECT_EQ(unsaved->getReferenceCount(), 2u) << "kept alive for the callback";
    // The reset throws away the waiting callback together with the reference taken for it, which
    // brings the count from 2 back to 1.
    Director::shared().reset();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(unsaved->getReferenceCount(), 1u);
    unsaved->release();
}

TEST_F(LayerDraw, CaptureScreenSavesTheRunningSceneAtTheFrameSize) {
    Director& director = Director::shared();
    director.setFrameSize(Size(50, 100));
    // The design height of 200 is fixed on a frame 100 high, a scale of 0.5, so the frame's width
    // of 50 becomes 100 design units.
    director.setDesignResolutionSize(100, 200, engine::ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_EQ(director.getWinSize(), Size(100, 200));
    engine::Scene* scene = engine::Scene::create();
    LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    // Covers design y 100 to 200, the upper half, as y goes up.
    top->setPosition(0, 100);
    scene->addChild(top);
    director.runWithScene(scene);

    bool succeeded = false;
    std::string file;
    // Only asks for the capture; the file is written and the callback called during the next
    // frame.
    engine::utils::captureScreen([&](bool ok, const std::string& out) { succeeded = ok; file = out; }, "shot.png");
    director.mainLoop(1.f / 60);
    ASSERT_TRUE(succeeded);
    engine::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(file));
    EXPECT_EQ(shot.getWidth(), 50);
    EXPECT_EQ(shot.getHeight(), 100);
    // Image rows count from the top: row 10 is near design y 180, inside the red layer, and row 90
    // is near y 20, below it.
    EXPECT_EQ(shot.pixelAt(25, 10)[0], 255) << "the top half of the design is red";
    EXPECT_EQ(shot.pixelAt(25, 90)[0], 0);

    // Touches come in window pixels from the top; the design has y going up.
    engine::Vec2 corner = engine::utils::frameToDesign(0, 0);
    EXPECT_FLOAT_EQ(corner.x, 0.f);
    EXPECT_FLOAT_EQ(corner.y, 200.f);
    // At a scale of 0.5, x is 25 / 0.5 = 50, and y is 200 - 75 / 0.5 = 50 after the flip.
    engine::Vec2 middle = engine::utils::frameToDesign(25, 75);
    EXPECT_FLOAT_EQ(middle.x, 50.f);
    EXPECT_FLOAT_EQ(middle.y, 50.f);

    // `succeeded` is still true from the first capture, so it can turn false only if the callback
    // runs and reports the failure.
    engine::utils::captureScreen([&](bool ok, const std::string&) { succeeded = ok; }, "no-such-dir/shot.png");
    director.mainLoop(1.f / 60);
    EXPECT_FALSE(succeeded) << "a failed save is reported as a failure";
}

namespace {

// Describes an emitter of white particles with constant size. Speed 0 keeps them at the emitter,
// so one pixel there shows whether any are alive.
ValueMap burst(float duration, float life, int count) {
    ValueMap d;
    d["maxParticles"] = Value(count);
    d["duration"] = Value(duration);
    d["particleLifespan"] = Value(life);
    d["emitterType"] = Value(0);
    d["speed"] = Value(0.f);
    d["startParticleSize"] = Value(10.f);
    d["finishParticleSize"] = Value(10.f);
    // Builds keys such as "startColorRed". All channels are 1 at start and finish, so the
    // particles neither change colour nor fade.
    for (const char* c : {"Red", "Green", "Blue", "Alpha"}) {
        d[std::string("startColor") + c] = Value(1.f);
        d[std::string("finishColor") + c] = Value(1.f);
    }
    return d;
}

}  // namespace

TEST_F(LayerDraw, ParticlesDrawAndRemoveThemselvesWhenFinished) {
    Director& director = Director::shared();
    engine::Scene* scene = engine::Scene::create();
    director.runWithScene(scene);

    // Both systems get the same settings and differ in auto-remove, so what becomes of them at the
    // end can be put down to that flag.
    ParticleSystemQuad* lasting = ParticleSystemQuad::createWithDictionary(burst(0.5f, 0.25f, 20));
    ParticleSystemQuad* finishing = ParticleSystemQuad::createWithDictionary(burst(0.5f, 0.25f, 20));
    ASSERT_NE(lasting, nullptr);
    finishing->setAutoRemoveOnFinish(true);
    finishing->setPosition(50, 50);
    scene->addChild(lasting);
    scene->addChild(finishing);

    // 12 × 0.025 s is 0.3 s, still within the 0.5 s of emission.
    for (int frame = 0; frame < 12; ++frame) director.mainLoop(0.025f);  // 0.3 s
    EXPECT_GT(finishing->getParticleCount(), 0u);
    EXPECT_TRUE(finishing->isActive());
    draw(scene);
    EXPECT_EQ(at(50, 50), WHITE) << "white particles at the emitter";

    for (int frame = 0; frame < 12; ++frame) director.mainLoop(0.025f);  // 0.6 s: emitting ended
    EXPECT_FALSE(finishing->isActive());
    // A particle born at the very end, near 0.5 s, dies by about 0.75 s, so none is left at 0.9 s.
    // The finishing system may be gone by then, so the checks below look at the scene and at
    // `lasting` only.
    for (int frame = 0; frame < 12; ++frame) director.mainLoop(0.025f);  // 0.9 s: all have died
    EXPECT_EQ(scene->getChildrenCount(), 1u) << "only the system without auto-remove is left";
    EXPECT_EQ(scene->getChildren()[0], lasting);
    EXPECT_EQ(lasting->getParticleCount(), 0u);

    // Room for no particles at all makes creation fail with null, as does a missing file, which is
    // also logged by name.
    ValueMap none = burst(1, 1, 0);
    EXPECT_EQ(ParticleSystemQuad::createWithDictionary(none), nullptr);
    EXPECT_EQ(ParticleSystemQuad::create("no-such-effect.plist"), nullptr);
    EXPECT_TRUE(logged("no-such-effect.plist"));
}

TEST_F(LayerDraw, ParticlesReadTheirPropertyListAndPicture) {
    // One block of 4 pixels makes a 4 × 4 picture, the width checked on the texture below.
    writeBlocks("spark.png", {{GREEN}}, 4);
    // The temporary stream closes at the end of this statement, so the whole list is on disk
    // before create() reads it. The picture is named without a folder and is found through the
    // search path.
    std::ofstream(path("spark.plist")) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
 <key>maxParticles</key><integer>5</integer><key>duration</key><real>-1</real>
 <key>particleLifespan</key><real>2</real><key>startParticleSize</key><real>8</real>
 <key>finishParticleSize</key><real>-1</real><key>startColorGreen</key><real>1</real>
 <key>startColorAlpha</key><real>1</real><key>finishColorGreen</key><real>1</real><key>finishColorAlpha</key><real>1</real>
 <key>textureFileName</key><string>spark.png</string>
</dict></plist>)";
    ParticleSystemQuad* sparks = ParticleSystemQuad::create("spark.plist");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getTotalParticles(), 5u);
    EXPECT_LT(sparks->getDuration(), 0.f);
    ASSERT_NE(sparks->getTexture(), nullptr);
    EXPECT_EQ(sparks->getTexture()->getPixelsWide(), 4);
    engine::Scene* scene = engine::Scene::create();
    Director::shared().runWithScene(scene);
    sparks->setPosition(50, 50);
    scene->addChild(sparks);
    // 60 × 0.05 s is 3 s, longer than the 2 s life span, so the first particles have died and the
    // count shows a steady state.
    for (int frame = 0; frame < 60; ++frame) Director::shared().mainLoop(0.05f);
    EXPECT_TRUE(sparks->isActive()) << "a negative duration emits forever";
    // Five particles over 2 s is a rate of 2.5 a second, which keeps about 5 alive. Four is
    // accepted for a moment between one death and the next birth.
    EXPECT_GE(sparks->getParticleCount(), 4u) << "about emission rate × life span alive";
    EXPECT_LE(sparks->getParticleCount(), 5u) << "never more than the maximum";
    draw(scene);
    EXPECT_EQ(at(50, 50), GREEN);
}
