/*
 * Draws textured and plain quads into an image in memory, on the CPU. Both kinds of draw hand a
 * row function to one rasterizer, which finds the pixels inside the quad and the clip box and
 * passes along the mask to obey or to fill. Target, scale, clips and masks form one state that is
 * set aside while another target is pushed. A stencil goes in order: begin, draw the shape, end,
 * draw the clipped content, pop. World y points up and pixel rows run down, so y is flipped on the
 * way in.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"

namespace engine {

namespace {

// x * y / 255, rounded, for 8-bit channels.
inline uint32_t mul255(uint32_t x, uint32_t y) {
    // Replaces the division by shifts: 255 * 128 + 128 = 32768, plus its own high part 128 is
    // 32896, shifted by 8 gives 128.
    uint32_t p = x * y + 128;
    return (p + (p >> 8)) >> 8;
}

// Source-over blending with straight alpha: the colours arrive not yet multiplied by a.
inline void blendPixel(uint8_t* dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 0) return;
    if (a == 255) {
        dst[0] = uint8_t(r);
        dst[1] = uint8_t(g);
        dst[2] = uint8_t(b);
        dst[3] = 255;
        return;
    }
    uint32_t inv = 255 - a;
    // An opaque pixel stays opaque, so its alpha is left alone and no division is needed.
    if (dst[3] == 255) {
        dst[0] = uint8_t(mul255(r, a) + mul255(dst[0], inv));
        dst[1] = uint8_t(mul255(g, a) + mul255(dst[1], inv));
        dst[2] = uint8_t(mul255(b, a) + mul255(dst[2], inv));
        return;
    }
    // Straight alpha over a see-through pixel (render textures): weigh each colour by its alpha.
    uint32_t below = mul255(dst[3], inv);
    // At least 1, since a is not 0 here, so the divisions hold; adding half of it rounds. Red at
    // alpha 128 over blue at alpha 128: below is 64, outA 192, and the result is red 170, blue 85.
    uint32_t outA = a + below;
    dst[0] = uint8_t((r * a + dst[0] * below + outA / 2) / outA);
    dst[1] = uint8_t((g * a + dst[1] * below + outA / 2) / outA);
    dst[2] = uint8_t((b * a + dst[2] * below + outA / 2) / outA);
    dst[3] = uint8_t(outA);
}

// Narrows [lo, hi) to the x where value0 + step * x lies in [0, 1).
inline void narrowToUnit(double value0, double step, double& lo, double& hi) {
    // The value does not change along the row, so the row is kept whole or emptied by hi = lo;
    // dividing by the step would blow up.
    if (std::fabs(step) < 1e-12) {
        if (value0 < 0.0 || value0 >= 1.0) hi = lo;
        return;
    }
    // Solves for where the value reaches 0 and 1. From -0.5 with step 0.25 these are 2 and 6, so
    // pixels 2 to 5 remain. A negative step gives them in reverse order, hence the swap.
    double a = (0.0 - value0) / step;
    double b = (1.0 - value0) / step;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

}  // namespace

// Starts from a fresh state, so clips and masks of the former target are dropped. The image is
// held by plain pointer and must outlive its use here.
void Renderer::setTarget(Image* target, float pixelsPerUnit) {
    state_ = TargetState{};
    state_.target = target;
    state_.scale = pixelsPerUnit > 0.f ? pixelsPerUnit : 1.f;
}

void Renderer::pushTarget(Image* target, float pixelsPerUnit) {
    // Must come before setTarget, which overwrites the current state.
    savedStates_.push_back(std::move(state_));
    setTarget(target, pixelsPerUnit);
}

void Renderer::popTarget() {
    if (savedStates_.empty()) return;
    state_ = std::move(savedStates_.back());
    savedStates_.pop_back();
}

void Renderer::clear(const Color4B& color) {
    // Reset even without a target, so the count restarts with each clear.
    drawCount_ = 0;
    if (!state_.target) return;
    state_.target->fill(color.r, color.g, color.b, color.a);
}

// Starts from the full target and intersects every pushed box. The result can be empty or inverted
// (x0 >= x1), which rasterize checks for.
Renderer::ClipBox Renderer::currentClip() const {
    ClipBox box{0, 0, state_.target ? state_.target->getWidth() : 0, state_.target ? state_.target->getHeight() : 0};
    for (const ClipBox& c : state_.clips) {
        box.x0 = std::max(box.x0, c.x0);
        box.y0 = std::max(box.y0, c.y0);
        box.x1 = std::min(box.x1, c.x1);
        box.y1 = std::min(box.y1, c.y1);
    }
    return box;
}

// Edges are rounded to whole pixels and y is flipped: with height 100 and scale 2, a rectangle
// from y 10 to 30 covers rows 40 to 79. The box is stored as given; currentClip does the
// intersecting.
void Renderer::pushClipRect(const Rect& rect) {
    int height = state_.target ? state_.target->getHeight() : 0;
    float k = state_.scale;
    ClipBox box;
    box.x0 = int(std::lround(rect.getMinX() * k));
    box.x1 = int(std::lround(rect.getMaxX() * k));
    box.y0 = height - int(std::lround(rect.getMaxY() * k));
    box.y1 = height - int(std::lround(rect.getMinY() * k));
    state_.clips.push_back(box);
}

void Renderer::popClipRect() {
    if (!state_.clips.empty()) state_.clips.pop_back();
}

// Null means that nothing is masked. A mask still being filled is passed over.
const uint8_t* Renderer::activeMask() const {
    // The newest finished mask already includes every enclosing one.
    for (size_t i = state_.masks.size(); i-- > 0;) {
        if (state_.maskWritten[i]) return state_.masks[i].data();
    }
    return nullptr;
}

// Adds an all-zero mask with one byte per pixel. Until endStencil, draws mark this mask and leave
// the target's pixels alone.
void Renderer::beginStencil(float alphaThreshold) {
    if (!state_.target) return;
    state_.masks.emplace_back(static_cast<size_t>(state_.target->getWidth()) * state_.target->getHeight(), 0);
    state_.maskWritten.push_back(false);
    state_.writing = true;
    state_.threshold = alphaThreshold;
}

void Renderer::endStencil(bool inverted) {
    if (!state_.writing || state_.masks.empty()) return;
    std::vector<uint8_t>& mask = state_.masks.back();
    // Inverting has to come before combining; the other way round, pixels outside the enclosing
    // mask would turn visible.
    if (inverted) {
        for (uint8_t& m : mask) m = m ? 0 : 1;
    }
    state_.maskWritten.back() = true;
    state_.writing = false;
    // Combine with the enclosing mask so that nested clipping only ever shrinks.
    for (size_t i = state_.masks.size() - 1; i-- > 0;) {
        if (!state_.maskWritten[i]) continue;
        const std::vector<uint8_t>& parent = state_.masks[i];
        // Masks hold only 0 or 1, so the bitwise and is an intersection. One parent is enough,
        // because it was combined with its own parent when it ended.
        for (size_t p = 0; p < mask.size(); ++p) mask[p] &= parent[p];
        break;
    }
}

void Renderer::popStencil() {
    if (state_.masks.empty()) return;
    state_.masks.pop_back();
    state_.maskWritten.pop_back();
    // Popping before endStencil also ends the writing, so later draws go to the target again.
    state_.writing = false;
}

// Walks every pixel whose centre lies inside the quad, row by row. shade(row, xBegin, xEnd, s, t,
// ds, dt, y) gets the quad coordinates (s along the width, t along the height, both 0..1) of the
// first pixel and their change per pixel.
template <typename PixelFunction>
void Renderer::rasterize(const Quad& quad, PixelFunction&& shade) {
    Image* target = state_.target;
    if (!target || target->isEmpty()) return;
    const double k = state_.scale;
    const double height = target->getHeight();
    // The quad in pixel space (y down).
    const double ox = quad.origin.x * k, oy = height - quad.origin.y * k;
    const double xx = quad.xAxis.x * k, xy = -quad.xAxis.y * k;
    const double yx = quad.yAxis.x * k, yy = -quad.yAxis.y * k;
    // The signed area of the quad in pixels. Near zero the quad has collapsed to a line or point,
    // and the inverse below does not exist.
    const double det = xx * yy - xy * yx;
    if (std::fabs(det) < 1e-9) return;

    // s and t are affine in the pixel centre (px + 0.5, py + 0.5).
    const double sx = yy / det, sy = -yx / det;
    const double tx = -xy / det, ty = xx / det;
    // Values at the centre of pixel (0, 0). With an upright 20 by 20 quad at (10, 10), scale 1 and
    // target height 100, s0 is -0.475 and sx is 0.05, so pixel 10 gets s = 0.025, half a pixel
    // into the quad.
    const double s0 = ((0.5 - ox) * yy - (0.5 - oy) * yx) / det;
    const double t0 = (xx * (0.5 - oy) - xy * (0.5 - ox)) / det;

    ClipBox clip = currentClip();
    // The bounding box of the four corners, which for a turned quad is larger than the quad; each
    // row is narrowed further below.
    double minX = std::min({ox, ox + xx, ox + yx, ox + xx + yx});
    double maxX = std::max({ox, ox + xx, ox + yx, ox + xx + yx});
    double minY = std::min({oy, oy + xy, oy + yy, oy + xy + yy});
    double maxY = std::max({oy, oy + xy, oy + yy, oy + xy + yy});
    int x0 = std::max(clip.x0, int(std::floor(minX)));
    int x1 = std::min(clip.x1, int(std::ceil(maxX)));
    int y0 = std::max(clip.y0, int(std::floor(minY)));
    int y1 = std::min(clip.y1, int(std::ceil(maxY)));
    if (x0 >= x1 || y0 >= y1) return;

    ++drawCount_;
    // While a mask is being filled, enclosing masks are not applied; endStencil combines them in
    // one go.
    const uint8_t* mask = state_.writing ? nullptr : activeMask();
    uint8_t* writeMask = state_.writing ? state_.masks.back().data() : nullptr;
    const int width = target->getWidth();
    for (int py = y0; py < y1; ++py) {
        double sRow = s0 + sy * py, tRow = t0 + ty * py;
        double lo = x0, hi = x1;
        narrowToUnit(sRow, sx, lo, hi);
        narrowToUnit(tRow, tx, lo, hi);
        // The small offset keeps a bound such as 5.0000000001, really 5 with rounding noise, from
        // moving to the next pixel.
        int xBegin = std::max(x0, int(std::ceil(lo - 1e-9)));
        int xEnd = std::min(x1, int(std::ceil(hi - 1e-9)));
        if (xBegin >= xEnd) continue;
        size_t rowOffset = static_cast<size_t>(py) * width;
        shade(target->pixelAt(0, py), rowOffset, xBegin, xEnd, sRow + sx * xBegin, tRow + tx * xBegin, sx, tx,
              mask ? mask + rowOffset : nullptr, writeMask ? writeMask + rowOffset : nullptr);
    }
}

void Renderer::drawTexture(const Texture2D& texture, const Rect& region, bool rotated, const Quad& quad,
                           const Color4B& tint) {
    const Image& image = texture.getImage();
    // A clear tint still matters for a stencil, where the texture's own alpha decides and the tint
    // is not used.
    if (image.isEmpty() || (tint.a == 0 && !state_.writing)) return;
    // Texel coordinates as an affine function of (s, t).
    double u0, us, ut, v0, vs, vt;
    // Texture rows run down while t runs up, so v starts at the region's lower edge: with y 32 and
    // height 16, t = 0 gives 48 and t = 1 gives 32. A rotated region lies on its side in the
    // sheet: the picture's width runs down it and its height across.
    if (!rotated) {
        u0 = region.origin.x; us = region.size.width; ut = 0;
        v0 = region.origin.y + region.size.height; vs = 0; vt = -region.size.height;
    } else {
        u0 = region.origin.x; us = 0; ut = region.size.height;
        v0 = region.origin.y; vs = region.size.width; vt = 0;
    }
    const int texW = image.getWidth(), texH = image.getHeight();
    // First and last texel of the region, clamped to the image so that no lookup leaves it. A
    // region at x 10 with width 20 gives 10 to 29.
    const int uMin = std::clamp(int(std::floor(region.origin.x)), 0, texW - 1);
    const int vMin = std::clamp(int(std::floor(region.origin.y)), 0, texH - 1);
    const int uMax = std::clamp(int(std::ceil(region.origin.x + (rotated ? region.size.height : region.size.width))) - 1, 0, texW - 1);
    const int vMax = std::clamp(int(std::ceil(region.origin.y + (rotated ? region.size.width : region.size.height))) - 1, 0, texH - 1);
    const uint8_t* texels = image.getData();
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    // A threshold of 0.5 becomes 127, so alpha 128 and up marks the mask. From 1 upward alpha is
    // ignored and each covered pixel counts.
    const uint32_t thresholdAlpha = state_.threshold >= 1.f ? 0 : uint32_t(std::max(0.f, state_.threshold) * 255.f);
    const bool countEveryPixel = state_.threshold >= 1.f;

    // Scaled pictures are filtered (a weighted mean of the four nearest texels, kept inside the
    // region so that neighbours in a sheet never bleed in); unscaled ones copy texels exactly.
    const double k = state_.scale;
    // Compares axis lengths in pixels with the region size, within a thousandth. A quad that is
    // only turned or mirrored keeps its lengths and counts as unscaled.
    const double drawnW = std::hypot(quad.xAxis.x, quad.xAxis.y) * k, drawnH = std::hypot(quad.yAxis.x, quad.yAxis.y) * k;
    const bool smooth = smoothSampling_ && (std::fabs(drawnW - region.size.width) > 1e-3 * region.size.width ||
                                            std::fabs(drawnH - region.size.height) > 1e-3 * region.size.height);

    rasterize(quad, [&](uint8_t* row, size_t, int xBegin, int xEnd, double s, double t, double ds, double dt,
                        const uint8_t* mask, uint8_t* writeMask) {
        // Texel coordinates in 16.16 fixed point, stepped along the row.
        constexpr double ONE = 65536.0;
        int64_t u = int64_t(std::llround((u0 + us * s + ut * t) * ONE));
        int64_t v = int64_t(std::llround((v0 + vs * s + vt * t) * ONE));
        const int64_t du = int64_t(std::llround((us * ds + ut * dt) * ONE));
        const int64_t dv = int64_t(std::llround((vs * ds + vt * dt) * ONE));
        for (int x = xBegin; x < xEnd; ++x, u += du, v += dv) {
            if (mask && !mask[x]) continue;
            uint32_t r, g, b, a;
            if (!smooth) {
                // The shift drops the fraction; the clamp catches coordinates that rounding has
                // pushed just past the region.
                int iu = std::clamp(int(u >> 16), uMin, uMax);
                int iv = std::clamp(int(v >> 16), vMin, vMax);
                const uint8_t* texel = texels + (static_cast<size_t>(iv) * texW + iu) * 4;
                r = texel[0], g = texel[1], b = texel[2], a = texel[3];
            } else {
                // Sample between texel centres, kept inside the region.
                int64_t fu = std::clamp<int64_t>(u - 32768, int64_t(uMin) << 16, int64_t(uMax) << 16);
                int64_t fv = std::clamp<int64_t>(v - 32768, int64_t(vMin) << 16, int64_t(vMax) << 16);
                int iu = int(fu >> 16), iv = int(fv >> 16);
                // The top six bits of the fraction, 0 to 63. For u = 10.75, taking off half a
                // texel gives 10.25: iu is 10 and wx is 16, so texel 10 weighs 48 and texel 11
                // weighs 16 of 64.
                uint32_t wx = uint32_t(fu >> 10) & 63, wy = uint32_t(fv >> 10) & 63;
                int iu1 = std::min(iu + 1, uMax), iv1 = std::min(iv + 1, vMax);
                const uint8_t* p00 = texels + (static_cast<size_t>(iv) * texW + iu) * 4;
                const uint8_t* p10 = texels + (static_cast<size_t>(iv) * texW + iu1) * 4;
                const uint8_t* p01 = texels + (static_cast<size_t>(iv1) * texW + iu) * 4;
                const uint8_t* p11 = texels + (static_cast<size_t>(iv1) * texW + iu1) * 4;
                const uint32_t w00 = (64 - wx) * (64 - wy), w10 = wx * (64 - wy), w01 = (64 - wx) * wy, w11 = wx * wy;
                // The bitwise and is 255 only if all four alphas are.
                if ((p00[3] & p10[3] & p01[3] & p11[3]) == 255) {
                    // Opaque texels (most of a picture): plain weights summing to 4096.
                    r = (w00 * p00[0] + w10 * p10[0] + w01 * p01[0] + w11 * p11[0] + 2048) >> 12;
                    g = (w00 * p00[1] + w10 * p10[1] + w01 * p01[1] + w11 * p11[1] + 2048) >> 12;
                    b = (w00 * p00[2] + w10 * p10[2] + w01 * p01[2] + w11 * p11[2] + 2048) >> 12;
                    a = 255;
                } else {
                    // Colours weighed by alpha, so that clear texels add no colour.
                    const uint32_t a00 = w00 * p00[3], a10 = w10 * p10[3], a01 = w01 * p01[3], a11 = w11 * p11[3];
                    const uint32_t total = a00 + a10 + a01 + a11;
                    a = (total + 2048) >> 12;
                    // A stencil goes on even with alpha 0, because a threshold of 1 or more marks
                    // clear pixels too.
                    if (a == 0 && !writeMask) continue;
                    // One reciprocal scaled by 2^32 serves all three channels in place of three
                    // divisions. The sum is at most 255 * total, so the product fits in 64 bits; a
                    // total of 0 gives 0 rather than dividing by it.
                    const uint64_t inverse = total ? (uint64_t(1) << 32) / total : 0;
                    auto channel = [&](int c) {
                        uint64_t sum = uint64_t(a00) * p00[c] + uint64_t(a10) * p10[c] + uint64_t(a01) * p01[c] + uint64_t(a11) * p11[c];
                        return uint32_t(std::min<uint64_t>(255, (sum * inverse + (uint64_t(1) << 31)) >> 32));
                    };
                    r = channel(0);
                    g = channel(1);
                    b = channel(2);
                }
            }
            if (writeMask) {
                if (countEveryPixel || a > thresholdAlpha) writeMask[x] = 1;
                continue;
            }
            uint8_t* dst = row + static_cast<size_t>(x) * 4;
            // An opaque white tint would change nothing, so its four multiplications per pixel are
            // skipped.
            if (plain) {
                blendPixel(dst, r, g, b, a);
            } else {
                blendPixel(dst, mul255(r, tint.r), mul255(g, tint.g), mul255(b, tint.b), mul255(a, tint.a));
            }
        }
    });
}

// In a stencil each covered pixel is marked, whatever the colour's alpha or the threshold.
void Renderer::drawColor(const Quad& quad, const Color4B& color) {
    if (color.a == 0 && !state_.writing) return;
    rasterize(quad, [&](uint8_t* row, size_t, int xBegin, int xEnd, double, double, double, double,
                        const uint8_t* mask, uint8_t* writeMask) {
        for (int x = xBegin; x < xEnd; ++x) {
            if (mask && !mask[x]) continue;
            if (writeMask) {
                writeMask[x] = 1;
                continue;
            }
            blendPixel(row + static_cast<size_t>(x) * 4, color.r, color.g, color.b, color.a);
        }
    });
}

}  // namespace engine
