/*
 * Each initializer replaces the held picture, by copy, by move or with a fresh one, and returns
 * false when the result is empty.
 */
#include "engine/image/Texture2D.h"

#include <utility>

namespace engine {

bool Texture2D::initWithImage(const Image& image) {
    image_ = image;
    return !image_.isEmpty();
}

bool Texture2D::initWithImage(Image&& image) {
    image_ = std::move(image);
    return !image_.isEmpty();
}

bool Texture2D::initWithSize(int pixelsWide, int pixelsHigh) {
    image_.reset(pixelsWide, pixelsHigh);
    return !image_.isEmpty();
}

}  // namespace engine
