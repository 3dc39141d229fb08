// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// Nodes compose these from their position, rotation, scale and anchor point.
#pragma once

#include "engine/base/Types.h"

namespace engine {

struct AffineTransform {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f;
    float tx = 0.f, ty = 0.f;

    static const AffineTransform IDENTITY;

    static AffineTransform translation(float x, float y);
    static AffineTransform scaling(float sx, float sy);
    // Rotation by an angle in degrees, clockwise in a y-up space (the nodes' convention).
    static AffineTransform rotationClockwise(float degrees);

    // The transform that applies `first` and then this one.
    AffineTransform operator*(const AffineTransform& first) const;
    bool operator==(const AffineTransform& o) const = default;

    AffineTransform inverse() const;
    Vec2 apply(const Vec2& point) const;
    // The smallest upright rectangle holding the transformed rectangle.
    Rect apply(const Rect& rect) const;
};

}  // namespace engine
