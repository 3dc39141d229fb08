// Turns a rectangle in a node's own space into the world-space quad the renderer draws.
#pragma once

#include "engine/base/AffineTransform.h"
#include "engine/render/Renderer.h"

namespace engine {

inline Quad quadFor(const AffineTransform& transform, const Rect& local) {
    Vec2 origin = transform.apply(local.origin);
    Vec2 right = transform.apply(Vec2(local.getMaxX(), local.getMinY()));
    Vec2 up = transform.apply(Vec2(local.getMinX(), local.getMaxY()));
    return Quad{origin, right - origin, up - origin};
}

inline uint8_t combineOpacity(uint8_t own, uint8_t parent) { return uint8_t(unsigned(own) * parent / 255); }

}  // namespace engine
