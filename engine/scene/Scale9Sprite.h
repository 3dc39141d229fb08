// A nine-slice picture: the corners keep their size, the edges stretch along one axis and the
// centre along both, so that one small picture frames any size (dialogs, buttons, bars).
#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class Scale9Sprite : public Node {
public:
    static Scale9Sprite* create();
    // Null, with a log line, when the picture cannot be loaded.
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());
    ~Scale9Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& file);

    // A zero rectangle picks the middle third of each side.
    void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    // The frame shown now (retained by the sprite; null when empty).
    SpriteFrame* getSpriteFrame() const { return frame_; }
    // Cap insets, in texels of the frame with the origin at its top-left: the centre slice.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    // The drawn size; the same as the content size.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    const Size& getOriginalSize() const { return originalSize_; }
    // When off, the picture stretches as a whole like a plain sprite.
    void setScale9Enabled(bool enabled) { scale9Enabled_ = enabled; }
    bool isScale9Enabled() const { return scale9Enabled_; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;

    Scale9Sprite();

private:
    SpriteFrame* frame_ = nullptr;
    Rect capInsets_;
    Rect effectiveInsets_;
    Size originalSize_;
    bool scale9Enabled_ = true;
};

}  // namespace engine
