/*
 * Shows one picture in a widget and keeps it fitted to the widget's content size. loadTexture()
 * records the file and its source type, and switching nine-slice reloads from that record.
 */
#include "engine/ui/ImageView.h"

#include "engine/ui/WidgetRenderers.h"

namespace engine::ui {

ImageView* ImageView::create() {
    auto* image = new ImageView();
    if (!image->init()) {
        delete image;
        return nullptr;
    }
    image->autorelease();
    return image;
}

ImageView* ImageView::create(const std::string& file, TextureResType type) {
    ImageView* image = create();
    image->loadTexture(file, type);
    return image;
}

void ImageView::loadTexture(const std::string& file, TextureResType type) {
    file_ = file;
    type_ = type;
    // When this gives false the fitting is skipped, but file_ and type_ already hold the new
    // values, so a later setScale9Enabled() asks for the same picture.
    if (!replacePicture(renderer_, file, type, scale9_)) return;
    onSizeChanged();
}

void ImageView::setScale9Enabled(bool enabled) {
    if (scale9_ == enabled) return;
    scale9_ = enabled;
    loadTexture(file_, type_);
}

void ImageView::onSizeChanged() { renderers::fitPicture(renderer_, getContentSize(), scale9_); }

Widget* ImageView::createCloneInstance() const { return ImageView::create(); }

void ImageView::copySpecialProperties(const Widget* model) {
    const auto* image = dynamic_cast<const ImageView*>(model);
    if (image == nullptr) return;
    // Set directly and ahead of loadTexture(), so the picture is built once in the right mode;
    // setScale9Enabled() would first reload the old file.
    scale9_ = image->scale9_;
    capInsets_ = image->capInsets_;
    loadTexture(image->file_, image->type_);
}

}  // namespace engine::ui
