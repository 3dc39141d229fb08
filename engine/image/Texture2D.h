// A picture the renderer can draw: owns its RGBA pixels. Shared between sprites by reference count.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/image/Image.h"

namespace engine {

class Texture2D : public Ref {
public:
    Texture2D() = default;

    bool initWithImage(const Image& image);
    bool initWithImage(Image&& image);
    // An empty picture of the given size (transparent), used as a render target.
    bool initWithSize(int pixelsWide, int pixelsHigh);

    int getPixelsWide() const { return image_.getWidth(); }
    int getPixelsHigh() const { return image_.getHeight(); }
    Size getContentSize() const { return Size(float(getPixelsWide()), float(getPixelsHigh())); }

    const Image& getImage() const { return image_; }
    // Render textures draw straight into the pixels.
    Image& getMutableImage() { return image_; }

    // The file it was loaded from, empty for generated textures.
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

private:
    Image image_;
    std::string path_;
};

}  // namespace engine
