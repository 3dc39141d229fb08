/*
 * Shows a rectangle of a texture as one quad, tinted and faded by the node's state. The factories
 * load or look up the picture and pass through an init method, which ends in replaceTexture and
 * setTextureRect. Those two keep the texture reference, the source rectangle, the content size and
 * the offset of the rectangle within it. draw reads these fields afresh on each call, so a setter
 * takes effect the next time the sprite is drawn.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/image/SpriteFrame.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/image/Texture2D.h"
#include "engine/image/TextureCache.h"
#include "engine/render/QuadHelpers.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Shared tail of the factories: a node whose initialiser returns false is deleted and null comes
// back, otherwise the node is autoreleased. The initialiser runs before this returns, so lambdas
// may capture the caller's arguments by reference.
template <typename T, typename F>
T* make(F&& initialise) {
    T* node = new T();
    if (!initialise(node)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace

Sprite::Sprite() = default;

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

Sprite* Sprite::create() {
    return make<Sprite>([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file) {
    return make<Sprite>([&](Sprite* s) { return s->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Texture2D* texture = TextureCache::shared().addImage(file);
    if (!texture) return nullptr;
    return createWithTexture(texture, rect);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return make<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::shared().getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: no sprite frame \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    Texture2D* texture = TextureCache::shared().addImage(file);
    if (!texture) {
        log("Sprite: cannot load \"%s\"", file.c_str());
        return false;
    }
    Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!init() || !texture) return false;
    replaceTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !init()) return false;
    setSpriteFrame(frame);
    return true;
}

// Takes the new reference before giving up the old one. Null is accepted and leaves the sprite
// without a texture, in which case draw does nothing.
void Sprite::replaceTexture(Texture2D* texture) {
    if (texture == texture_) return;
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
}

void Sprite::setTexture(Texture2D* texture) {
    replaceTexture(texture);
    // With null, the rectangle and the content size stay as they were.
    if (texture) {
        Size size = texture->getContentSize();
        setTextureRect(Rect(0, 0, size.width, size.height));
    }
}

bool Sprite::setTexture(const std::string& file) {
    Texture2D* texture = TextureCache::shared().addImage(file);
    // A failed load leaves the current picture in place.
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// Centres the rectangle in the untrimmed size: 60 texels within 100 start at 20. Any offset from
// an earlier frame is cleared, so a caller with an offset of its own has to apply it afterwards.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    setContentSize(untrimmedSize);
    unflippedOffset_ = Vec2();
    offsetPosition_ = Vec2((untrimmedSize.width - rect.size.width) / 2, (untrimmedSize.height - rect.size.height) / 2);
}

// Copies what it needs from the frame and keeps a reference to its texture only, not to the frame.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    replaceTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    const Size& original = frame->getOriginalSize();
    const Rect& rect = frame->getRect();
    // Has to come after setTextureRect, which zeroes both offsets. The frame's offset counts from
    // the centred position: 60 texels within 100 and an offset of 5 start at 25.
    unflippedOffset_ = frame->getOffset();
    offsetPosition_ = Vec2((original.width - rect.size.width) / 2 + unflippedOffset_.x,
                           (original.height - rect.size.height) / 2 + unflippedOffset_.y);
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::shared().getSpriteFrameByName(frameName);
    if (!frame) return false;
    setSpriteFrame(frame);
    return true;
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The present content size is passed as the untrimmed size, so a size set by hand ends up in
    // the new frame.
    return SpriteFrame::createWithTexture(texture_, rect_, rotated_, unflippedOffset_, getContentSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    const Rect& r = frame->getRect();
    // Compares texture and rectangle only; rotation and trim offset play no part.
    return frame->getTexture() == texture_ && r.origin == rect_.origin && r.size == rect_.size;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    // The quad covers just the trimmed rectangle, in its place within the content. Its sides are
    // not swapped for a rotated frame, as the renderer receives that flag separately.
    Rect local(offsetPosition_.x, offsetPosition_.y, rect_.size.width, rect_.size.height);
    Quad quad = quadFor(transform, local);
    // Flipping mirrors the picture inside its rectangle.
    if (flippedX_) {
        // Moving the origin to the far edge and reversing the axis covers the same area backwards:
        // a span from 10 with axis 60 becomes one from 70 with axis -60.
        quad.origin += quad.xAxis;
        quad.xAxis = quad.xAxis * -1.f;
    }
    if (flippedY_) {
        quad.origin += quad.yAxis;
        quad.yAxis = quad.yAxis * -1.f;
    }
    Color3B color = getDisplayedColor();
    renderer.drawTexture(*texture_, rect_, rotated_, quad, Color4B(color, combineOpacity(getOpacity(), parentOpacity)));
}

}  // namespace engine
