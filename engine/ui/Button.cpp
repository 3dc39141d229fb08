/*
 * Keeps up to three picture nodes and a title as protected children, and shows the picture that
 * fits the press state. The file name and type of each picture are stored beside its node, so the
 * nodes can be rebuilt when nine-slice mode changes or the button is cloned. A change of size or
 * zoom goes through onSizeChanged, which fits the pictures again and places the title. The press
 * state callbacks choose the visible picture first and then set the zoom.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/ui/WidgetRenderers.h"

namespace engine::ui {

Button* Button::create() {
    auto* button = new Button();
    if (!button->init()) {
        // Deleted directly, because the button has not been handed to autorelease yet.
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    Button* button = create();
    button->loadTextures(normal, pressed, disabled, type);
    return button;
}

bool Button::init() {
    if (!Widget::init()) return false;
    title_ = Text::create();
    title_->setTextHorizontalAlignment(TextHAlignment::CENTER);
    title_->setTextVerticalAlignment(TextVAlignment::CENTER);
    // The title sits at order 1 and the pictures at -1, so the caption is drawn over whichever
    // picture is showing.
    addProtectedChild(title_, 1);
    setTouchEnabled(true);
    return true;
}

// `slot` is a reference to one of the three renderer members, so clearing or filling it changes
// the button itself. An empty file name just removes the picture.
void Button::replaceRenderer(Node*& slot, const std::string& file, TextureResType type) {
    if (slot != nullptr) {
        slot->removeFromParent();
        // Cleared at once, because the early returns below would otherwise leave a pointer to a
        // removed node.
        slot = nullptr;
    }
    if (file.empty()) return;
    slot = renderers::createPicture(file, type, scale9_);
    if (slot == nullptr) return;
    addProtectedChild(slot, -1);
    // A button without a size of its own takes its normal picture's size.
    const Size own = renderers::pictureSize(slot);
    // Comparing with normalRenderer_ tells which slot is being filled. A size that is already set,
    // for example by a layout, is kept and the picture is fitted to it.
    if ((getContentSize().width <= 0.f || getContentSize().height <= 0.f) && slot == normalRenderer_)
        setContentSize(own);
    // Called even if the size did not change, since the new node has not been fitted or zoomed
    // yet. refreshLook follows so that its visibility can match the current state.
    onSizeChanged();
    refreshLook();
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& file, TextureResType type) {
    normalFile_ = file;
    normalType_ = type;
    replaceRenderer(normalRenderer_, file, type);
}

void Button::loadTexturePressed(const std::string& file, TextureResType type) {
    pressedFile_ = file;
    pressedType_ = type;
    replaceRenderer(pressedRenderer_, file, type);
}

void Button::loadTextureDisabled(const std::string& file, TextureResType type) {
    disabledFile_ = file;
    disabledType_ = type;
    replaceRenderer(disabledRenderer_, file, type);
}

void Button::setScale9Enabled(bool enabled) {
    if (scale9_ == enabled) return;
    scale9_ = enabled;
    // The mode is an argument of createPicture, so nodes that already exist have to be made again
    // from the stored names. Slots without a file stay empty.
    replaceRenderer(normalRenderer_, normalFile_, normalType_);
    replaceRenderer(pressedRenderer_, pressedFile_, pressedType_);
    replaceRenderer(disabledRenderer_, disabledFile_, disabledType_);
}

void Button::setTitleText(const std::string& text) { title_->setString(text); }
const std::string& Button::getTitleText() const { return title_->getString(); }
void Button::setTitleFontName(const std::string& fontFile) { title_->setFontName(fontFile); }
const std::string& Button::getTitleFontName() const { return title_->getFontName(); }
void Button::setTitleFontSize(float size) { title_->setFontSize(size); }
float Button::getTitleFontSize() const { return title_->getFontSize(); }

void Button::setTitleColor(const Color3B& color) {
    const Color4B current = title_->getTextColor();
    // Only the colour changes; the alpha the title had is carried over.
    title_->setTextColor(Color4B(color, current.a));
}

Color3B Button::getTitleColor() const {
    const Color4B c = title_->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

void Button::onSizeChanged() {
    if (title_ == nullptr) return;  // sized before init has built the title
    const Size size = getContentSize();
    for (Node* renderer : {normalRenderer_, pressedRenderer_, disabledRenderer_}) {
        if (renderer == nullptr) continue;
        // The fit has to come before the zoom. The zoom is multiplied onto the current scale, so
        // without a fresh fit, repeated calls would add up: 1.1, then 1.21.
        renderers::fitPicture(renderer, size, scale9_);
        renderer->setScaleX(renderer->getScaleX() * pictureZoom_);
        renderer->setScaleY(renderer->getScaleY() * pictureZoom_);
    }
    title_->setPosition(size.width / 2.f, size.height / 2.f);
    // The caption keeps to one line clear of the round ends; a longer one is drawn smaller.
    const float ends = std::min(CAPTION_END_MOST, CAPTION_END_SHARE * size.height);
    title_->setFitSize(Size(std::max(0.f, size.width - 2 * ends), size.height));
}

void Button::showOnly(Node* renderer, const char* state) {
    // Only the pointer is stored, so `state` must outlive the button; the callers pass string
    // literals. It names the state even when the normal picture stands in.
    shownState_ = state;
    // Falls back to the normal picture when the state has none of its own.
    Node* shown = renderer != nullptr ? renderer : normalRenderer_;
    for (Node* r : {normalRenderer_, pressedRenderer_, disabledRenderer_})
        if (r != nullptr) r->setVisible(r == shown);
}

void Button::setPictureScale(float scale) {
    if (pictureZoom_ == scale) return;
    pictureZoom_ = scale;
    // Applies the new zoom by fitting again from the size, so going back to 1 restores the fitted
    // scale exactly.
    onSizeChanged();
}

void Button::onPressStateChangedToNormal() {
    showOnly(normalRenderer_, "normal");
    setPictureScale(1.f);
}

void Button::onPressStateChangedToPressed() {
    showOnly(pressedRenderer_, "pressed");
    // Zoom only when there is no pressed picture to show the press, or when asked for.
    const bool zoom = zoomScale_ != 0.f && (pressedActionEnabled_ || pressedRenderer_ == nullptr);
    // With the initial zoomScale_ of 0.1 the pictures grow to 1.1 times their fitted size. The
    // content size and the title are not scaled by this.
    setPictureScale(zoom ? 1.f + zoomScale_ : 1.f);
}

void Button::onPressStateChangedToDisabled() {
    showOnly(disabledRenderer_, "disabled");
    setPictureScale(1.f);
}

Widget* Button::createCloneInstance() const { return Button::create(); }

void Button::copySpecialProperties(const Widget* model) {
    const auto* button = dynamic_cast<const Button*>(model);
    if (button == nullptr) return;
    // Set directly and before the pictures are loaded, so that each one is created once in the
    // right mode. The zoom of the moment is not copied; the clone keeps its own.
    scale9_ = button->scale9_;
    capInsets_ = button->capInsets_;
    zoomScale_ = button->zoomScale_;
    pressedActionEnabled_ = button->pressedActionEnabled_;
    loadTextureNormal(button->normalFile_, button->normalType_);
    loadTexturePressed(button->pressedFile_, button->pressedType_);
    loadTextureDisabled(button->disabledFile_, button->disabledType_);
    title_->copySpecialProperties(button->title_);
    title_->setColor(button->title_->getColor());
    title_->setScaleX(button->title_->getScaleX());
    title_->setScaleY(button->title_->getScaleY());
    // Run again at the end, because the title's text, font and scale have changed since the
    // picture loads last placed and fitted it.
    onSizeChanged();
}

}  // namespace engine::ui
