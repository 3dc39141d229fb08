// The software renderer: draws textured and solid quads (any affine placement) with a colour tint
// and opacity into an RGBA picture, clipped by rectangles and by stencil masks.
//
// Coordinates given to the renderer are design units with y going up; the target's scale says how
// many pixels one unit covers, and y = 0 is the bottom row of the target.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

class Image;
class Texture2D;

// A parallelogram in design units: the corner where the picture's bottom-left lands, and the two
// edges leaving it (along the picture's width and along its height).
struct Quad {
    Vec2 origin;
    Vec2 xAxis;
    Vec2 yAxis;
};

class Renderer {
public:
    Renderer() = default;
    Renderer(Image* target, float pixelsPerUnit) { setTarget(target, pixelsPerUnit); }

    // Replaces the target and forgets every clip and mask.
    void setTarget(Image* target, float pixelsPerUnit = 1.f);
    Image* getTarget() const { return state_.target; }
    float getPixelsPerUnit() const { return state_.scale; }

    // Render textures draw into their own picture and then hand the previous target back.
    void pushTarget(Image* target, float pixelsPerUnit = 1.f);
    void popTarget();

    void clear(const Color4B& color);

    // Draws the region (in texel coordinates, rows from the top) of the texture onto the quad.
    // A rotated region is stored in the sheet turned a quarter clockwise (its width runs down).
    void drawTexture(const Texture2D& texture, const Rect& region, bool rotated, const Quad& quad, const Color4B& tint);
    void drawColor(const Quad& quad, const Color4B& color);

    // Rectangles in design units; drawing stays inside the intersection of every pushed rectangle.
    void pushClipRect(const Rect& rect);
    void popClipRect();

    // Stencil masks: between beginStencil and endStencil the draws only mark the mask (a pixel
    // counts when its alpha is above the threshold; a threshold of 1 or more counts every covered
    // pixel). Until popStencil, later draws appear only where the mask is set (or, inverted, where
    // it is not), within any enclosing mask.
    void beginStencil(float alphaThreshold);
    void endStencil(bool inverted);
    void popStencil();
    bool isWritingStencil() const { return state_.writing; }

    // Filtering of scaled pictures (on by default); off, every pixel takes its nearest texel.
    void setSmoothSampling(bool smooth) { smoothSampling_ = smooth; }
    bool isSmoothSampling() const { return smoothSampling_; }

    // Quads drawn since the last clear, for tools that check their scene did draw.
    unsigned getDrawCount() const { return drawCount_; }

private:
    struct ClipBox {
        int x0, y0, x1, y1;  // pixels, half-open
    };
    struct TargetState {
        Image* target = nullptr;
        float scale = 1.f;
        std::vector<ClipBox> clips;
        std::vector<std::vector<uint8_t>> masks;
        std::vector<bool> maskWritten;  // whether masks[i] is finished (in use for testing)
        bool writing = false;
        float threshold = 1.f;
    };

    ClipBox currentClip() const;
    const uint8_t* activeMask() const;
    template <typename PixelFunction>
    void rasterize(const Quad& quad, PixelFunction&& shade);

    TargetState state_;
    std::vector<TargetState> savedStates_;
    unsigned drawCount_ = 0;
    bool smoothSampling_ = true;
};

}  // namespace engine
