// An offscreen picture that nodes are drawn into (begin, visit the nodes, end), shown by its own
// sprite and savable as PNG or JPEG.
#pragma once

#include <functional>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class Image;
class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    // Null when a side is not positive.
    static RenderTexture* create(int width, int height);
    ~RenderTexture() override;

    // Drawing between begin and end lands in the picture (1 pixel per unit, y up from its bottom).
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    void clear(float r, float g, float b, float a);
    // The renderer to pass to visit() between begin and end.
    Renderer& getRenderer() { return renderer_; }
    // Draws a node tree into the picture as if the picture were its parent's space.
    void drawNode(Node* node);

    Sprite* getSprite() const { return sprite_; }
    Texture2D* getTexture() const { return texture_; }
    // A copy of the pixels (rows from the top).
    Image newImage() const;

    // Relative names go to the writable directory. The callback runs on the main thread in the
    // next frame with the full path (it is called even when saving failed; the return value
    // tells). isRGB drops the alpha.
    bool saveToFile(const std::string& fileName, bool isRGB = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);

    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) override;

    RenderTexture();

private:
    bool initWithSize(int width, int height);

    Texture2D* texture_ = nullptr;
    Sprite* sprite_ = nullptr;
    Renderer renderer_;
};

}  // namespace engine
