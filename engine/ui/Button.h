// A push button: normal, pressed and disabled pictures (plain or nine-slice), a title, and a
// zoom while pressed. Without pictures (headless tests) it keeps its layout size and behaves
// the same.
#pragma once

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine::ui {

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getNormalFile() const { return normalFile_; }
    const std::string& getPressedFile() const { return pressedFile_; }
    const std::string& getDisabledFile() const { return disabledFile_; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontName(const std::string& fontFile);
    const std::string& getTitleFontName() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    // The title text node; always present, so screens can style it.
    Text* getTitleRenderer() const { return title_; }
    // How much room a caption leaves at each round end: this share of the height, at most this.
    static constexpr float CAPTION_END_SHARE = 0.22f;
    static constexpr float CAPTION_END_MOST = 12.f;

    // Extra scale while pressed (0.1 = 10 % bigger); 0 switches the zoom off.
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }
    void setPressedActionEnabled(bool enabled) { pressedActionEnabled_ = enabled; }
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }

    // The zoom applied to the pictures now (1 when not pressed or when the zoom is off).
    float getPictureZoom() const { return pictureZoom_; }
    // Which picture is shown now, for tests and tools: "normal", "pressed" or "disabled".
    const char* getShownState() const { return shownState_; }

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;

private:
    void replaceRenderer(Node*& slot, const std::string& file, TextureResType type);
    void showOnly(Node* renderer, const char* state);
    void setPictureScale(float scale);

    std::string normalFile_, pressedFile_, disabledFile_;
    TextureResType normalType_ = TextureResType::LOCAL, pressedType_ = TextureResType::LOCAL,
                   disabledType_ = TextureResType::LOCAL;
    Node* normalRenderer_ = nullptr;
    Node* pressedRenderer_ = nullptr;
    Node* disabledRenderer_ = nullptr;
    Text* title_ = nullptr;
    bool scale9_ = false;
    Rect capInsets_;
    float zoomScale_ = 0.1f;
    bool pressedActionEnabled_ = false;
    const char* shownState_ = "normal";
    float pictureZoom_ = 1.f;
};

}  // namespace engine::ui
