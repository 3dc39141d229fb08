/*
 * Draws a sprite frame stretched to the content size, cut into a grid of three by three pieces.
 * The setters store the frame and derive the centre slice, either from the given insets or as the
 * middle third. draw turns that slice into cut lines twice, once in texels of the frame and once
 * in content units, and sends one quad for each piece that has an area. Frames stored rotated in
 * their sheet go through the same path, with only the lookup of the source rectangle differing.
 */
#include "engine/scene/Scale9Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/image/SpriteFrame.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/image/Texture2D.h"
#include "engine/image/TextureCache.h"
#include "engine/render/QuadHelpers.h"
#include "engine/render/Renderer.h"

namespace engine {

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite::~Scale9Sprite() { safeRelease(frame_); }

Scale9Sprite* Scale9Sprite::create() {
    auto* sprite = new Scale9Sprite();
    sprite->init();
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    auto* sprite = new Scale9Sprite();
    if (!sprite->initWithFile(file)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    Texture2D* texture = TextureCache::shared().addImage(file);
    if (!texture) {
        log("Scale9Sprite: cannot load \"%s\"", file.c_str());
        return nullptr;
    }
    // A rectangle without width stands for the whole texture.
    Rect region = rect.size.width > 0 ? rect : Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    return createWithSpriteFrame(SpriteFrame::createWithTexture(texture, region), capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return nullptr;
    Scale9Sprite* sprite = create();
    sprite->setSpriteFrame(frame, capInsets);
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::shared().getSpriteFrameByName(name);
    if (!frame) {
        log("Scale9Sprite: no sprite frame \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    if (!init()) return false;
    Texture2D* texture = TextureCache::shared().addImage(file);
    if (!texture) {
        log("Scale9Sprite: cannot load \"%s\"", file.c_str());
        return false;
    }
    setSpriteFrame(SpriteFrame::createWithTexture(texture));
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return;
    // Retaining before releasing keeps the frame alive when the same one is set again.
    frame->retain();
    safeRelease(frame_);
    frame_ = frame;
    // A size set earlier survives a change of frame; only a sprite without an area takes the
    // frame's own size.
    bool hadSize = getContentSize().width > 0 && getContentSize().height > 0;
    originalSize_ = frame->getRect().size;
    if (!hadSize) setContentSize(originalSize_);
    // Must follow the update of originalSize_, from which the default thirds are worked out.
    setCapInsets(capInsets);
}

// Keeps the insets as given for the getter, and the ones in use apart. If either side is not
// positive, the middle third is used: a 30x60 frame gets a centre slice at (10, 20) of size 10x20.
void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    const Size& size = originalSize_;
    if (capInsets.size.width <= 0 || capInsets.size.height <= 0) {
        effectiveInsets_ = Rect(size.width / 3, size.height / 3, size.width / 3, size.height / 3);
    } else {
        effectiveInsets_ = capInsets;
    }
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    if (!frame_ || !frame_->getTexture()) return;
    const Rect& frameRect = frame_->getRect();
    const bool rotated = frame_->isRotated();
    Color3B color = getDisplayedColor();
    Color4B tint(color, combineOpacity(getOpacity(), parentOpacity));
    const Size& content = getContentSize();
    Texture2D& texture = *frame_->getTexture();

    // The upright piece (x, y from the frame's top-left) in sheet texels.
    auto sheetRect = [&](float x, float y, float w, float h) {
        if (!rotated) return Rect(frameRect.origin.x + x, frameRect.origin.y + y, w, h);
        // In a rotated frame the upright x runs down the sheet and the upright y runs from right
        // to left. With the frame at (100, 50) and an upright size of 40x20, the 10x5 piece at its
        // top-left is found at (115, 50). Width and height stay upright here, and the renderer is
        // told of the rotation by the flag.
        return Rect(frameRect.origin.x + frameRect.size.height - y - h, frameRect.origin.y + x, w, h);
    };
    if (!scale9Enabled_) {
        renderer.drawTexture(texture, sheetRect(0, 0, frameRect.size.width, frameRect.size.height), rotated,
                             quadFor(transform, Rect(0, 0, content.width, content.height)), tint);
        return;
    }
    const float fw = frameRect.size.width, fh = frameRect.size.height;
    const float left = std::clamp(effectiveInsets_.origin.x, 0.f, fw);
    const float top = std::clamp(effectiveInsets_.origin.y, 0.f, fh);
    // What lies beyond the centre slice is the right cap: a frame 30 wide with a slice from 10 to
    // 20 leaves 10. Limiting it to fw - left keeps the two caps from overlapping, and since left
    // never exceeds fw the clamp bounds stay in order. The bottom cap works the same way.
    const float right = std::clamp(fw - effectiveInsets_.getMaxX(), 0.f, fw - left);
    const float bottom = std::clamp(fh - effectiveInsets_.getMaxY(), 0.f, fh - top);
    // Source columns and rows (texels), and the drawn ones (content units, y up).
    const float srcX[4] = {0, left, fw - right, fw};
    const float srcY[4] = {0, top, fh - bottom, fh};
    // Caps shrink together when the content is smaller than they are.
    float capScaleX = (left + right) > content.width && left + right > 0 ? content.width / (left + right) : 1.f;
    float capScaleY = (top + bottom) > content.height && top + bottom > 0 ? content.height / (top + bottom) : 1.f;
    const float dstX[4] = {0, left * capScaleX, content.width - right * capScaleX, content.width};
    // Runs downwards from the content height, because source rows count from the top while content
    // y points up. Row 0 is thus the top row, and dstTop[row + 1] is the lower edge that the
    // target rectangle starts from.
    const float dstTop[4] = {content.height, content.height - top * capScaleY, bottom * capScaleY, 0};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
            float dw = dstX[col + 1] - dstX[col], dh = dstTop[row] - dstTop[row + 1];
            // Drops pieces without an area, such as the corners when a cap is zero or a middle
            // squeezed out by shrunken caps.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            renderer.drawTexture(texture, sheetRect(srcX[col], srcY[row], sw, sh), rotated,
                                 quadFor(transform, Rect(dstX[col], dstTop[row + 1], dw, dh)), tint);
        }
    }
}

}  // namespace engine
