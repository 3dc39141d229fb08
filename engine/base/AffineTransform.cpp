/*
 * Builds, combines and inverts 2D transforms kept as six numbers, and maps points and rectangles
 * through them. A product folds two mappings into one, and the rectangle version of apply relies
 * on the point version for its corners.
 */
#include "engine/base/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

const AffineTransform AffineTransform::IDENTITY{};

AffineTransform AffineTransform::translation(float x, float y) {
    return {1.f, 0.f, 0.f, 1.f, x, y};
}

AffineTransform AffineTransform::scaling(float sx, float sy) {
    return {sx, 0.f, 0.f, sy, 0.f, 0.f};
}

// For 90 degrees this gives about a = 0, b = -1, c = 1, d = 0, so (1, 0) goes to (0, -1).
AffineTransform AffineTransform::rotationClockwise(float degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const float cosine = static_cast<float>(std::cos(radians));
    const float sine = static_cast<float>(std::sin(radians));
    return {cosine, -sine, sine, cosine, 0.f, 0.f};
}

// Order matters: translation(10, 0) * scaling(2, 2) takes (1, 0) to (12, 0), the reverse product
// to (22, 0).
AffineTransform AffineTransform::operator*(const AffineTransform& t) const {
    return {a * t.a + c * t.b,
            b * t.a + d * t.b,
            a * t.c + c * t.d,
            b * t.c + d * t.d,
            a * t.tx + c * t.ty + tx,
            b * t.tx + d * t.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
    const float determinant = a * d - b * c;
    if (determinant == 0.f) {
        // A node scaled to zero has no inverse; mapping everything onto its origin is harmless.
        return {0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    }
    const float k = 1.f / determinant;
    return {d * k, -b * k, -c * k, a * k, (c * ty - d * tx) * k, (b * tx - a * ty) * k};
}

Vec2 AffineTransform::apply(const Vec2& p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

// All four corners are needed, because a rotation can make any of them the outermost.
Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 corners[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                             apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine
