// A picture on screen: a whole texture, a rectangle of it or a sprite frame of a sheet, tinted
// by the node's colour and faded by its opacity. Anchored at its centre.
#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite that draws nothing until it gets a texture or frame.
    static Sprite* create();
    // Null, with a log line, when the picture cannot be loaded.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    ~Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // The whole texture becomes the shown rectangle.
    void setTexture(Texture2D* texture);
    bool setTexture(const std::string& file);
    Texture2D* getTexture() const { return texture_; }
    // The rectangle (texels, origin at the texture's top-left) to show; the content size follows.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }

    void setSpriteFrame(SpriteFrame* frame);
    bool setSpriteFrame(const std::string& frameName);
    // A new frame describing what is shown now (autoreleased).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;

    Sprite();

private:
    void replaceTexture(Texture2D* texture);

    Texture2D* texture_ = nullptr;
    Rect rect_;
    bool rotated_ = false;
    // Where the shown rectangle sits inside the untrimmed content (y up).
    Vec2 offsetPosition_;
    Vec2 unflippedOffset_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
