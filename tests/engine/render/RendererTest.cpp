// The software rasterizer: placement, sampling, blending, clipping and stencil masks, checked on
// the pixels that show each fault.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/render/Renderer.h"

using engine::Color4B;
using engine::Image;
using engine::Quad;
using engine::Rect;
using engine::Renderer;
using engine::Texture2D;
using engine::Vec2;

namespace {

// A 2 × 2 picture: top-left red, top-right green, bottom-left blue, bottom-right white.
Texture2D* makeQuadrants() {
    Image image(2, 2);
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // Image rows count from the top: i = 2 gives column 0, row 1, so the third colour, blue, lands
    // at the bottom left.
    for (int i = 0; i < 4; ++i) std::copy(colours[i], colours[i] + 4, image.pixelAt(i % 2, i / 2));
    // The caller owns the reference that new creates and must release it.
    auto* texture = new Texture2D();
    texture->initWithImage(image);
    return texture;
}

// Quads measure y upwards while image rows run downwards, so the row is flipped: on a canvas 8
// high, 5 from the bottom is row 2.
Color4B at(const Image& image, int x, int yFromBottom) {
    const uint8_t* p = image.pixelAt(x, image.getHeight() - 1 - yFromBottom);
    return Color4B(p[0], p[1], p[2], p[3]);
}

// A quad is an origin corner, the vector along the picture's width and the vector along its
// height; here both follow the axes.
Quad axisQuad(float x, float y, float w, float h) { return Quad{{x, y}, {w, 0}, {0, h}}; }

const Color4B RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255}, WHITE{255, 255, 255, 255},
    BLACK{0, 0, 0, 255};

}  // namespace

// The probes sit in the four corners of the covered area, one per quadrant of the picture, so a
// wrong turn or flip changes at least one colour.
struct PlacementCase {
    const char* name;
    Quad quad;
    // Expected colour of the canvas pixel (column, row from the bottom) at four probes.
    int probes[4][2];
    Color4B expected[4];
};

TEST(Renderer, PlacesTheTextureAsTheQuadSays) {
    // Trace the turned case at pixel (5, 5), centre (5.5, 5.5). Width runs up from y = 2, giving
    // 3.5 / 4 = 0.875 across, and height runs left from x = 6, giving 0.5 / 4 = 0.125 up. That is
    // the bottom right of the picture, which is white.
    const PlacementCase cases[] = {
        {"scaled up", axisQuad(2, 2, 4, 4), {{2, 5}, {5, 5}, {2, 2}, {5, 2}}, {RED, GREEN, BLUE, WHITE}},
        // A quarter turn counter-clockwise: the picture's width runs up the canvas.
        {"turned", Quad{{6, 2}, {0, 4}, {-4, 0}}, {{5, 5}, {5, 2}, {2, 5}, {2, 2}}, {WHITE, BLUE, GREEN, RED}},
        {"mirrored", Quad{{6, 2}, {-4, 0}, {0, 4}}, {{2, 5}, {5, 5}, {2, 2}, {5, 2}}, {GREEN, RED, WHITE, BLUE}},
    };
    Texture2D* texture = makeQuadrants();
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image canvas(8, 8);
        Renderer renderer(&canvas, 1.f);
        renderer.clear(BLACK);
        // The rectangle selects the whole picture, false says it is stored upright, and a white
        // tint leaves its colours unchanged.
        renderer.drawTexture(*texture, Rect(0, 0, 2, 2), false, c.quad, WHITE);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at(canvas, c.probes[i][0], c.probes[i][1]), c.expected[i]) << "probe " << i;
        // Outside the quad nothing changes.
        EXPECT_EQ(at(canvas, 0, 0), BLACK);
        EXPECT_EQ(at(canvas, 7, 7), BLACK);
    }
    texture->release();
}

TEST(Renderer, CoversExactlyThePixelsOfAnAxisAlignedQuad) {
    Image canvas(10, 10);
    Renderer renderer(&canvas, 1.f);
    renderer.clear(BLACK);
    // The quad spans x from 3 to 8 and y from 4 to 6, which is 5 × 2 = 10 pixels. The range check
    // catches a pixel too many at an edge and the count catches one too few.
    renderer.drawColor(axisQuad(3, 4, 5, 2), WHITE);
    int covered = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (at(canvas, x, y) == WHITE) {
                ++covered;
                EXPECT_TRUE(x >= 3 && x < 8 && y >= 4 && y < 6) << x << "," << y;
            }
    EXPECT_EQ(covered, 10);
}

TEST(Renderer, ScalesDesignUnitsToPixels) {
    Image canvas(20, 20);
    // With two pixels per unit, the quad from 5 to 7 covers pixels 10 to 13 on both axes, so 9 and
    // 14 are the first ones outside.
    Renderer renderer(&canvas, 2.f);
    renderer.clear(BLACK);
    renderer.drawColor(axisQuad(5, 5, 2, 2), WHITE);
    EXPECT_EQ(at(canvas, 10, 10), WHITE);
    EXPECT_EQ(at(canvas, 13, 13), WHITE);
    EXPECT_EQ(at(canvas, 14, 14), BLACK);
    EXPECT_EQ(at(canvas, 9, 10), BLACK);
}

TEST(Renderer, SamplesARotatedSheetRegionUpright) {
    // The 2 × 2 quadrants stored a quarter turn clockwise in a 2 × 2 region: the top row of the
    // sheet holds the original left column from bottom to top.
    Image sheet(2, 2);
    const uint8_t stored[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 255, 0, 255}};
    for (int i = 0; i < 4; ++i) std::copy(stored[i], stored[i] + 4, sheet.pixelAt(i % 2, i / 2));
    Texture2D texture;
    texture.initWithImage(sheet);
    Image canvas(2, 2);
    Renderer renderer(&canvas, 1.f);
    // The true argument makes the sampler turn the region back: red, stored at the sheet's top
    // right, must appear at the canvas's top left. The texels are opaque, so no clear is needed
    // first.
    renderer.drawTexture(texture, Rect(0, 0, 2, 2), true, axisQuad(0, 0, 2, 2), WHITE);
    EXPECT_EQ(at(canvas, 0, 1), RED);
    EXPECT_EQ(at(canvas, 1, 1), GREEN);
    EXPECT_EQ(at(canvas, 0, 0), BLUE);
    EXPECT_EQ(at(canvas, 1, 0), WHITE);
}

// The tint multiplies the texture's colour, and its alpha sets how much of the canvas is replaced.
struct BlendCase {
    const char* name;
    Color4B tint;
    Color4B expected;  // white texture over a black canvas
};

// For the half faded case, alpha 128 over black gives 255 × 128 / 255 = 128 in each colour. The
// canvas was opaque and stays so: 128 from the source plus the remaining 127 makes 255.
TEST(Renderer, TintsAndFadesOverWhatIsBelow) {
    const BlendCase cases[] = {
        {"plain", {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"tinted", {255, 128, 0, 255}, {255, 128, 0, 255}},
        {"half faded", {255, 255, 255, 128}, {128, 128, 128, 255}},
        {"invisible", {255, 255, 255, 0}, {0, 0, 0, 255}},
    };
    Image white(1, 1);
    white.fill(255, 255, 255, 255);
    Texture2D texture;
    texture.initWithImage(white);
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image canvas(4, 4);
        Renderer renderer(&canvas, 1.f);
        renderer.clear(BLACK);
        renderer.drawTexture(texture, Rect(0, 0, 1, 1), false, axisQuad(0, 0, 4, 4), c.tint);
        Color4B got = at(canvas, 2, 2);
        // Colours may differ by one step from rounding in the blend, but alpha has to be exact.
        EXPECT_NEAR(got.r, c.expected.r, 1);
        EXPECT_NEAR(got.g, c.expected.g, 1);
        EXPECT_NEAR(got.b, c.expected.b, 1);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

// Over an opaque canvas a blend can ignore the canvas alpha, but here there is nothing below. The
// result must be the source itself, with red at 255; weighting it by alpha would leave 128.
TEST(Renderer, TransparentCanvasTakesTheSourceAlpha) {
    Image canvas(2, 2);
    Renderer renderer(&canvas, 1.f);
    renderer.clear(Color4B(0, 0, 0, 0));
    renderer.drawColor(axisQuad(0, 0, 2, 2), Color4B(255, 0, 0, 128));
    Color4B got = at(canvas, 0, 0);
    EXPECT_EQ(got.a, 128);
    EXPECT_EQ(got.r, 255) << "straight alpha over nothing keeps the full colour";
}

TEST(Renderer, ClipRectanglesIntersectAndPop) {
    Image canvas(10, 10);
    Renderer renderer(&canvas, 1.f);
    renderer.clear(BLACK);
    renderer.pushClipRect(Rect(0, 0, 6, 6));
    // The second rectangle reaches from 4 to 10 and the first from 0 to 6, so what remains is 4 to
    // 6, the pixels 4 and 5 on each axis. Each push needs its own pop.
    renderer.pushClipRect(Rect(4, 4, 6, 6));
    renderer.drawColor(axisQuad(0, 0, 10, 10), WHITE);
    renderer.popClipRect();
    renderer.popClipRect();
    renderer.drawColor(axisQuad(9, 0, 1, 1), RED);
    EXPECT_EQ(at(canvas, 4, 4), WHITE);
    EXPECT_EQ(at(canvas, 5, 5), WHITE);
    EXPECT_EQ(at(canvas, 3, 5), BLACK);
    EXPECT_EQ(at(canvas, 6, 6), BLACK);
    EXPECT_EQ(at(canvas, 9, 0), RED) << "popping restores the whole canvas";
}

// The three flags are the expected visibility of the fill at the probes (1, 1), (3, 1) and (6, 1).
struct StencilCase {
    const char* name;
    float threshold;
    bool inverted;
    // Whether the fill shows at the opaque half, the transparent half and outside the stencil.
    bool opaqueHalf, clearHalf, outside;
};

// At threshold 1 the whole drawn quad joins the mask whatever its alpha; at 0.5 the transparent
// half drops out. Inversion then swaps inside and outside, so the area that the quad missed
// becomes visible.
TEST(Renderer, StencilMasksFollowThresholdAndInversion) {
    const StencilCase cases[] = {
        {"whole quad counts", 1.f, false, true, true, false},
        {"alpha test", 0.5f, false, true, false, false},
        {"inverted alpha test", 0.5f, true, false, true, true},
        {"inverted whole quad", 1.f, true, false, false, true},
    };
    // Stencil picture: left column opaque, right column transparent.
    Image half(2, 1);
    // Setting one alpha byte is enough, since the rest of a new image is zero and the fill colour
    // comes from a later draw.
    half.pixelAt(0, 0)[3] = 255;
    Texture2D stencil;
    stencil.initWithImage(half);
    for (const StencilCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image canvas(8, 4);
        Renderer renderer(&canvas, 1.f);
        renderer.clear(BLACK);
        // Draws between beginStencil and endStencil shape the mask instead of the canvas.
        // endStencil puts the mask into effect and popStencil removes it, so the three calls must
        // come in this order.
        renderer.beginStencil(c.threshold);
        EXPECT_TRUE(renderer.isWritingStencil());
        // The picture is stretched over x from 0 to 4, which puts the opaque half at 0 to 2, the
        // clear half at 2 to 4, and leaves 4 to 8 outside.
        renderer.drawTexture(stencil, Rect(0, 0, 2, 1), false, axisQuad(0, 0, 4, 4), WHITE);
        renderer.endStencil(c.inverted);
        EXPECT_EQ(at(canvas, 0, 0), BLACK) << "writing the mask draws nothing";
        renderer.drawColor(axisQuad(0, 0, 8, 4), WHITE);
        renderer.popStencil();
        EXPECT_EQ(at(canvas, 1, 1) == WHITE, c.opaqueHalf);
        EXPECT_EQ(at(canvas, 3, 1) == WHITE, c.clearHalf);
        EXPECT_EQ(at(canvas, 6, 1) == WHITE, c.outside);
        renderer.drawColor(axisQuad(7, 3, 1, 1), RED);
        EXPECT_EQ(at(canvas, 7, 3), RED) << "popping the mask lets every pixel through";
    }
}

// The outer mask covers x from 0 to 6 and the inner one draws from 4 to 10, yet the fill shows
// just from 4 to 6. A nested mask cannot win back pixels that the outer one excludes, such as x =
// 8.
TEST(Renderer, NestedStencilsOnlyShrink) {
    Image canvas(10, 10);
    Renderer renderer(&canvas, 1.f);
    renderer.clear(BLACK);
    renderer.beginStencil(1.f);
    renderer.drawColor(axisQuad(0, 0, 6, 10), WHITE);
    renderer.endStencil(false);
    renderer.beginStencil(1.f);
    renderer.drawColor(axisQuad(4, 0, 6, 10), WHITE);
    renderer.endStencil(false);
    renderer.drawColor(axisQuad(0, 0, 10, 10), RED);
    renderer.popStencil();
    // With the inner mask gone, x = 2 accepts colour again while x = 8 is still blocked by the
    // outer one.
    renderer.drawColor(axisQuad(0, 8, 10, 2), GREEN);  // only the outer mask applies now
    renderer.popStencil();
    EXPECT_EQ(at(canvas, 5, 2), RED);
    EXPECT_EQ(at(canvas, 2, 2), BLACK);
    EXPECT_EQ(at(canvas, 8, 2), BLACK);
    EXPECT_EQ(at(canvas, 2, 9), GREEN);
    EXPECT_EQ(at(canvas, 8, 9), BLACK);
}

TEST(Renderer, PushedTargetKeepsItsOwnStateAndHandsBack) {
    Image screen(4, 4), offscreen(2, 2);
    Renderer renderer(&screen, 1.f);
    renderer.clear(BLACK);
    renderer.pushClipRect(Rect(0, 0, 1, 1));
    // Pushing a target sets the screen's clip aside. The check at (1, 1) lies outside that
    // one-pixel clip, so it fails if the clip carries over.
    renderer.pushTarget(&offscreen, 1.f);
    renderer.clear(Color4B(0, 0, 0, 0));
    renderer.drawColor(axisQuad(0, 0, 2, 2), GREEN);  // the screen's clip does not apply here
    EXPECT_EQ(at(offscreen, 1, 1), GREEN);
    renderer.popTarget();
    EXPECT_EQ(renderer.getTarget(), &screen);
    // The fill is as large as the screen, so the black pixel at (2, 2) can come only from the
    // restored clip.
    renderer.drawColor(axisQuad(0, 0, 4, 4), WHITE);
    EXPECT_EQ(at(screen, 0, 0), WHITE);
    EXPECT_EQ(at(screen, 2, 2), BLACK) << "the screen's clip is back";
}

TEST(Renderer, DegenerateQuadsAndMissingTargetDrawNothing) {
    Image canvas(4, 4);
    Renderer renderer(&canvas, 1.f);
    renderer.clear(BLACK);
    // The two edge vectors are parallel, so their cross product 4 × 0 - 0 × 8 is zero; the quad
    // has no inside and no usable inverse mapping.
    renderer.drawColor(Quad{{0, 0}, {4, 0}, {8, 0}}, WHITE);  // zero area
    renderer.drawColor(axisQuad(10, 10, 4, 4), WHITE);       // off the canvas
    EXPECT_EQ(renderer.getDrawCount(), 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(canvas, x, y), BLACK);
    // A renderer built without a canvas has no target, and drawing on it must do nothing, not even
    // count a draw.
    Renderer noTarget;
    noTarget.drawColor(axisQuad(0, 0, 4, 4), WHITE);
    EXPECT_EQ(noTarget.getDrawCount(), 0u);
}

TEST(Renderer, ScaledPicturesAreFilteredInsideTheirRegionOnly) {
    // A sheet row: red | black | white | green; the region is the middle two texels.
    Image sheet(4, 1);
    const uint8_t texels[4][4] = {{255, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 255, 0, 255}};
    for (int i = 0; i < 4; ++i) std::copy(texels[i], texels[i] + 4, sheet.pixelAt(i, 0));
    Texture2D texture;
    texture.initWithImage(sheet);
    Image canvas(16, 1);
    Renderer renderer(&canvas, 1.f);
    // Two texels stretch over 16 pixels, 8 each. Pixel 0 samples at 1 + 0.5 / 8 = 1.0625, left of
    // the first texel's centre at 1.5, where plain filtering would blend in the red neighbour.
    // Sampling has to stop at the region's edge.
    renderer.drawTexture(texture, Rect(1, 0, 2, 1), false, axisQuad(0, 0, 16, 1), WHITE);
    EXPECT_EQ(at(canvas, 0, 0), BLACK) << "the left edge is not mixed with the red neighbour";
    EXPECT_EQ(at(canvas, 15, 0), WHITE) << "nor the right edge with the green one";
    // Pixel 8 samples just past the border between the two texels, where a linear mix gives about
    // 143. The wide limits accept other smooth filters but not a hard step.
    Color4B middle = at(canvas, 8, 0);
    EXPECT_GT(middle.r, 60);
    EXPECT_LT(middle.r, 200);
    EXPECT_EQ(middle.r, middle.g) << "a grey between the two, no colour from outside";
    for (int x = 1; x < 16; ++x) EXPECT_GE(at(canvas, x, 0).r, at(canvas, x - 1, 0).r) << "a smooth ramp at " << x;

    // Without filtering the nearest texel wins: pixel 7 still falls in the black one and pixel 8
    // is the first in the white one.
    renderer.setSmoothSampling(false);
    renderer.drawTexture(texture, Rect(1, 0, 2, 1), false, axisQuad(0, 0, 16, 1), WHITE);
    EXPECT_EQ(at(canvas, 7, 0), BLACK);
    EXPECT_EQ(at(canvas, 8, 0), WHITE) << "unfiltered: a hard step";
}

TEST(Renderer, FilteringNextToClearTexelsKeepsTheColour) {
    Image picture(2, 1);
    const uint8_t red[4] = {255, 0, 0, 255};
    std::copy(red, red + 4, picture.pixelAt(0, 0));  // the right texel is clear black
    Texture2D texture;
    texture.initWithImage(picture);
    Image canvas(8, 1);
    Renderer renderer(&canvas, 1.f);
    // An empty canvas leaves the sampled colour unmixed, so the check below sees what the filter
    // produced.
    renderer.clear(Color4B(0, 0, 0, 0));
    renderer.drawTexture(texture, Rect(0, 0, 2, 1), false, axisQuad(0, 0, 8, 1), WHITE);
    // Pixel 4 lies between the red texel and the clear one. Averaging the stored colours would
    // pull red down along with alpha, so the filter must weight colour by alpha; then alpha alone
    // falls.
    Color4B edge = at(canvas, 4, 0);
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);
    EXPECT_EQ(edge.r, 255) << "fading out, not darkening";
}
