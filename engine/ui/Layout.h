// A panel: a widget that groups others, with an optional solid background colour (and its own
// opacity), an optional background picture and optional clipping of its children to its box.
#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine::ui {

class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    static Layout* create();
    bool init() override;

    void setBackGroundColorType(BackGroundColorType type) { colorType_ = type; }
    BackGroundColorType getBackGroundColorType() const { return colorType_; }
    void setBackGroundColor(const Color3B& color) { backgroundColor_ = color; }
    const Color3B& getBackGroundColor() const { return backgroundColor_; }
    void setBackGroundColorOpacity(uint8_t opacity) { backgroundOpacity_ = opacity; }
    uint8_t getBackGroundColorOpacity() const { return backgroundOpacity_; }
    void setBackGroundImage(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getBackGroundImageFile() const { return backgroundImage_; }

    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;
    // With clipping on, the children are drawn only inside the panel's box.
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) override;

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

protected:
    void onSizeChanged() override;

private:
    BackGroundColorType colorType_ = BackGroundColorType::NONE;
    Color3B backgroundColor_ = Color3B::WHITE;
    uint8_t backgroundOpacity_ = 255;
    std::string backgroundImage_;
    TextureResType backgroundImageType_ = TextureResType::LOCAL;
    Node* backgroundRenderer_ = nullptr;
    bool clipping_ = false;
};

}  // namespace engine::ui
