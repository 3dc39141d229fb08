// A picture widget (plain or nine-slice). A missing picture leaves it empty at its layout size.
#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine::ui {

// Keeps the picture's file, source type and nine-slice flag beside the node that draws it, so that
// the picture can be loaded again or copied to a clone from these fields alone.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);

    void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return file_; }
    TextureResType getTextureType() const { return type_; }
    // Does nothing when the flag is unchanged; otherwise the current picture is loaded again,
    // because the mode is passed in when the renderer is replaced.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }
    Node* getVirtualRenderer() const { return renderer_; }

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

protected:
    void onSizeChanged() override;

private:
    std::string file_;
    TextureResType type_ = TextureResType::LOCAL;
    bool scale9_ = false;
    Rect capInsets_;
    // Starts null and is handed over for replacement on each load, so a pointer from
    // getVirtualRenderer() should not be kept across loads.
    Node* renderer_ = nullptr;
};

}  // namespace engine::ui
