// Sprites, sprite sheets and nine-slice sprites, drawn and checked on the pixels that show a
// wrong placement, sampling, tint or slicing.
#include <fstream>

#include "DrawFixture.h"
#include "engine/image/SpriteFrame.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

using namespace drawtest;
using engine::Color3B;
using engine::Color4B;
using engine::Rect;
using engine::Scale9Sprite;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrameCache;
using engine::Vec2;


using SpriteDraw = DrawTest;

struct SpriteCase {
    const char* name;
    float rotation, scaleX, scaleY;
    bool flipX;
    // Colours at (40, 60) top-left, (60, 60) top-right, (40, 40) bottom-left, (60, 40) bottom-right.
    Color4B topLeft, topRight, bottomLeft, bottomRight;
};

TEST_F(SpriteDraw, PlacesTurnsScalesAndFlipsAroundItsAnchor) {
    writeBlocks("quad.png", {{RED, GREEN}, {BLUE, WHITE}}, 10);  // 10 px blocks
    const SpriteCase cases[] = {
        {"upright", 0, 1, 1, false, RED, GREEN, BLUE, WHITE},
        {"quarter turn clockwise", 90, 1, 1, false, BLUE, RED, WHITE, GREEN},
        {"mirrored by scale", 0, -1, 1, false, GREEN, RED, WHITE, BLUE},
        {"flipped", 0, 1, 1, true, GREEN, RED, WHITE, BLUE},
        {"upside down by scale", 0, 1, -1, false, BLUE, WHITE, RED, GREEN},
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::create("quad.png");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size(20, 20));
        sprite->setPosition(50, 50);  // anchored at its centre
        sprite->setRotation(c.rotation);
        sprite->setScaleX(c.scaleX * 2);
        sprite->setScaleY(c.scaleY * 2);
        sprite->setFlippedX(c.flipX);
        draw(sprite);
        EXPECT_EQ(at(40, 60), c.topLeft);
        EXPECT_EQ(at(60, 60), c.topRight);
        EXPECT_EQ(at(40, 40), c.bottomLeft);
        EXPECT_EQ(at(60, 40), c.bottomRight);
        EXPECT_EQ(at(50, 71), BLACK) << "scaled to 40 × 40, nothing beyond";
        EXPECT_EQ(at(29, 50), BLACK);
    }
}

TEST_F(SpriteDraw, ChildrenFollowTheParentAndOpacityCascades) {
    writeBlocks("white.png", {{WHITE}}, 10);
    engine::Scene* scene = engine::Scene::create();
    Sprite* parent = Sprite::create("white.png");
    parent->setPosition(20, 20);
    parent->setOpacity(128);
    parent->setColor(Color3B(255, 0, 0));
    Sprite* child = Sprite::create("white.png");
    child->setPosition(40, 5);  // in the parent's space: its (0, 0) is the parent's lower left
    parent->addChild(child);
    scene->addChild(parent);

    draw(scene);
    EXPECT_NEAR(at(20, 20).r, 128, 1);
    EXPECT_EQ(at(20, 20).g, 0) << "tinted red, faded to half";
    EXPECT_EQ(at(55, 20), WHITE) << "no cascade: the child keeps its own look";

    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    draw(scene);
    Color4B child2 = at(55, 20);
    EXPECT_NEAR(child2.r, 128, 1);
    EXPECT_EQ(child2.g, 0);

    parent->setVisible(false);
    draw(scene);
    EXPECT_EQ(at(20, 20), BLACK);
    EXPECT_EQ(at(55, 20), BLACK) << "a hidden parent hides its children";
}

TEST_F(SpriteDraw, ZOrderDecidesWhatIsOnTop) {
    writeBlocks("red.png", {{RED}}, 10);
    writeBlocks("green.png", {{GREEN}}, 10);
    engine::Scene* scene = engine::Scene::create();
    Sprite* red = Sprite::create("red.png");
    Sprite* green = Sprite::create("green.png");
    red->setPosition(50, 50);
    green->setPosition(50, 50);
    scene->addChild(red, 2);
    scene->addChild(green, 1);
    draw(scene);
    EXPECT_EQ(at(50, 50), RED);
    red->setLocalZOrder(0);
    draw(scene);
    EXPECT_EQ(at(50, 50), GREEN);
}

TEST_F(SpriteDraw, SheetFramesDrawUprightWithTheirTrim) {
    // The sheet: a 20 × 10 frame "plain" at (0, 0), and the same picture stored turned a
    // quarter clockwise at (20, 0) as "turned" (10 wide, 20 high in the sheet), trimmed from a
    // 30 × 10 original with its content 5 px right of centre.
    writeBlocks("sheet.png", {{RED, GREEN, BLUE, BLACK}, {RED, GREEN, RED, BLACK}}, 10);
    // Rewrite the turned region so that it holds red-green turned: red at the top, green below.
    engine::Image sheet;
    ASSERT_TRUE(sheet.initWithImageFile(path("sheet.png")));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 30; ++x) {
            uint8_t* p = sheet.pixelAt(x, y);
            const Color4B& c = y < 10 ? RED : GREEN;
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = 255;
        }
    ASSERT_TRUE(sheet.saveToFile(path("sheet.png")));
    std::ofstream(path("sheet.plist")) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
 <key>frames</key><dict>
  <key>plain</key><dict><key>frame</key><string>{{0,0},{20,10}}</string><key>offset</key><string>{0,0}</string>
   <key>rotated</key><false/><key>sourceSize</key><string>{20,10}</string></dict>
  <key>turned</key><dict><key>frame</key><string>{{20,0},{20,10}}</string><key>offset</key><string>{5,0}</string>
   <key>rotated</key><true/><key>sourceSize</key><string>{30,10}</string></dict>
  <key>broken</key><dict><key>frame</key><string>{{0,0},{0,0}}</string></dict>
 </dict>
 <key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)";
    ASSERT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile("sheet.plist"));
    EXPECT_TRUE(SpriteFrameCache::shared().isSpriteFramesWithFileLoaded("sheet.plist"));
    EXPECT_TRUE(logged("broken")) << "a frame without a size is reported and skipped";
    EXPECT_EQ(Sprite::createWithSpriteFrameName("broken"), nullptr);

    Sprite* plain = Sprite::createWithSpriteFrameName("plain");
    Sprite* turned = Sprite::createWithSpriteFrameName("turned");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getContentSize(), Size(30, 10)) << "the content size is the untrimmed size";
    plain->setAnchorPoint(Vec2(0, 0));
    turned->setAnchorPoint(Vec2(0, 0));
    plain->setPosition(0, 50);
    turned->setPosition(0, 20);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(plain);
    scene->addChild(turned);
    draw(scene);
    EXPECT_EQ(at(5, 55), RED);
    EXPECT_EQ(at(15, 55), GREEN);
    // Trimmed 20 of 30 wide, centred plus 5: drawn from x = 10 to 30.
    EXPECT_EQ(at(7, 25), BLACK);
    EXPECT_EQ(at(12, 25), RED);
    EXPECT_EQ(at(27, 25), GREEN);
    EXPECT_EQ(at(31, 25), BLACK);

    // Switching frames keeps the node and follows the new frame.
    plain->setSpriteFrame("turned");
    EXPECT_EQ(plain->getContentSize(), Size(30, 10));
    EXPECT_TRUE(plain->isFrameDisplayed(SpriteFrameCache::shared().getSpriteFrameByName("turned")));
    EXPECT_FALSE(plain->setSpriteFrame("nothing-like-it"));
}

TEST_F(SpriteDraw, MissingPicturesGiveNullAndALogLine) {
    EXPECT_EQ(Sprite::create("no-such.png"), nullptr);
    EXPECT_TRUE(logged("no-such.png"));
    EXPECT_EQ(Scale9Sprite::create("no-such-either.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no-frame.png"), nullptr);
    EXPECT_TRUE(logged("no-frame.png"));
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    draw(empty);  // draws nothing, no crash
    EXPECT_EQ(at(50, 50), BLACK);
}

TEST_F(SpriteDraw, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 3 × 3 blocks of 4 px: red corners, green edges, blue centre.
    writeBlocks("frame9.png", {{RED, GREEN, RED}, {GREEN, BLUE, GREEN}, {RED, GREEN, RED}}, 4);
    struct Case { const char* name; Rect insets; } cases[] = {
        {"explicit insets", Rect(4, 4, 4, 4)},
        {"default thirds", Rect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Sprite* panel = Scale9Sprite::create("frame9.png");
        ASSERT_NE(panel, nullptr);
        panel->setCapInsets(c.insets);
        panel->setPreferredSize(Size(60, 40));
        panel->setAnchorPoint(Vec2(0, 0));
        panel->setPosition(10, 10);
        draw(panel);
        // Corners stay 4 × 4.
        EXPECT_EQ(at(11, 11), RED);
        EXPECT_EQ(at(13, 13), RED);
        EXPECT_EQ(at(14, 11), GREEN);
        EXPECT_EQ(at(68, 48), RED);
        EXPECT_EQ(at(65, 48), GREEN);
        // Edges stretch along one axis, the centre along both.
        EXPECT_EQ(at(40, 11), GREEN);
        EXPECT_EQ(at(11, 30), GREEN);
        EXPECT_EQ(at(40, 30), BLUE);
        EXPECT_EQ(at(15, 15), BLUE);
        EXPECT_EQ(at(70, 30), BLACK);
    }
}

TEST_F(SpriteDraw, NineSliceSmallerThanItsCapsShrinksThemEvenly) {
    writeBlocks("frame9.png", {{RED, GREEN, RED}, {GREEN, BLUE, GREEN}, {RED, GREEN, RED}}, 4);
    Scale9Sprite* panel = Scale9Sprite::create("frame9.png");
    panel->setCapInsets(Rect(4, 4, 4, 4));
    panel->setPreferredSize(Size(4, 40));
    panel->setAnchorPoint(Vec2(0, 0));
    draw(panel);
    EXPECT_EQ(at(1, 1), RED);
    EXPECT_EQ(at(2, 1), RED) << "both caps share the 4 px width";
    EXPECT_EQ(at(1, 20), GREEN);
    EXPECT_EQ(at(4, 20), BLACK);
}

TEST_F(SpriteDraw, NineSliceFromATurnedSheetFrame) {
    // The 12 × 12 nine-slice picture turned a quarter clockwise is the same picture (symmetric
    // corners), so use one whose top row differs: top edge white instead of green.
    writeBlocks("turned9.png", {{RED, GREEN, RED}, {GREEN, BLUE, WHITE}, {RED, GREEN, RED}}, 4);
    // Turned a quarter clockwise, the upright top edge (column 1, row 0) lands at column 2, row 1;
    // the upright right edge (white, column 2 row 1) lands at column 1, row 2.
    engine::Texture2D* texture = engine::TextureCache::shared().addImage("turned9.png");
    ASSERT_NE(texture, nullptr);
    engine::SpriteFrame* frame = engine::SpriteFrame::createWithTexture(texture, Rect(0, 0, 12, 12), true);
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrame(frame, Rect(4, 4, 4, 4));
    panel->setPreferredSize(Size(40, 40));
    panel->setAnchorPoint(Vec2(0, 0));
    draw(panel);
    // Upright, the white block of the sheet (sheet column 2, row 1) is the frame's top edge.
    EXPECT_EQ(at(20, 38), WHITE);
    EXPECT_EQ(at(38, 20), GREEN);
    EXPECT_EQ(at(20, 20), BLUE);
}
