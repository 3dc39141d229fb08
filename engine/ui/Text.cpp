/*
 * Keeps the text and its style in fields and mirrors them onto one Label child. The text and style
 * setters store their value and call refreshLabel(), which builds the label on the first call that
 * succeeds and updates that label afterwards. sizeGiven_ decides the direction of sizing: while it
 * is false the widget takes the label's size, and once setContentSize() has run the label is
 * placed inside the widget's own box.
 */
#include "engine/ui/Text.h"

#include "engine/text/Label.h"

namespace engine::ui {

Text* Text::create() {
    auto* text = new Text();
    if (!text->init()) {
        delete text;
        return nullptr;
    }
    text->autorelease();
    return text;
}

Text* Text::create(const std::string& value, const std::string& fontFile, float fontSize) {
    Text* text = create();
    text->setFontName(fontFile);
    text->setFontSize(fontSize);
    text->setString(value);
    return text;
}

bool Text::init() { return Widget::init(); }

void Text::setString(const std::string& text) {
    text_ = text;
    refreshLabel();
}

void Text::setFontName(const std::string& fontFile) {
    fontFile_ = fontFile;
    refreshLabel();
}

void Text::setFontSize(float size) {
    fontSize_ = size;
    refreshLabel();
}

void Text::setTextColor(const Color4B& color) {
    textColor_ = color;
    refreshLabel();
}

void Text::enableOutline(const Color4B& color, int size) {
    outlineColor_ = color;
    // A zero or negative size is stored as 0, which refreshLabel() treats as no outline.
    outlineSize_ = size > 0 ? size : 0;
    refreshLabel();
}

void Text::disableOutline() {
    outlineSize_ = 0;
    refreshLabel();
}

void Text::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    // Goes through the override, so a real area also fixes the widget's size; an area with a zero
    // side does not.
    if (size.width > 0.f && size.height > 0.f) setContentSize(size);
    refreshLabel();
}

void Text::setTextHorizontalAlignment(TextHAlignment align) {
    hAlign_ = align;
    refreshLabel();
}

void Text::setTextVerticalAlignment(TextVAlignment align) {
    vAlign_ = align;
    refreshLabel();
}

void Text::setContentSize(const Size& size) {
    sizeGiven_ = true;
    Widget::setContentSize(size);
}

void Text::onSizeChanged() {
    if (label_ == nullptr) return;
    const Size box = getContentSize();
    const Vec2 anchor = label_->getAnchorPoint();
    label_->setPosition(box.width * anchor.x, box.height * anchor.y);
}

void Text::refreshLabel() {
    if (label_ == nullptr) {
        label_ = Label::createWithTTF(text_, fontFile_, fontSize_, areaSize_, hAlign_, vAlign_);
        // The fields still hold everything, so a later setter call tries again.
        if (label_ == nullptr) return;
        addProtectedChild(label_, 0);
    } else {
        label_->setFontFile(fontFile_);
        label_->setFontSize(fontSize_);
        label_->setDimensions(areaSize_.width, areaSize_.height);
        label_->setAlignment(hAlign_, vAlign_);
        label_->setString(text_);
    }
    label_->setTextColor(textColor_);
    if (outlineSize_ > 0)
        label_->enableOutline(outlineColor_, outlineSize_);
    else
        label_->disableEffect();
    const Size box = sizeGiven_ ? getContentSize() : label_->getContentSize();
    // Calling the base method directly keeps sizeGiven_ false, so the widget goes on following its
    // text.
    if (!sizeGiven_) Widget::setContentSize(box);
    // The text sits in the box as its alignment says.
    const float ax = hAlign_ == TextHAlignment::LEFT ? 0.f : hAlign_ == TextHAlignment::CENTER ? 0.5f : 1.f;
    const float ay = vAlign_ == TextVAlignment::BOTTOM ? 0.f : vAlign_ == TextVAlignment::CENTER ? 0.5f : 1.f;
    // Anchor and position use the same fractions: with right and centre alignment in a 200 by 40
    // box, the label's anchor (1, 0.5) lands on (200, 20).
    label_->setAnchorPoint(Vec2(ax, ay));
    label_->setPosition(box.width * ax, box.height * ay);
}

Widget* Text::createCloneInstance() const { return Text::create(); }

void Text::copySpecialProperties(const Widget* model) {
    const auto* text = dynamic_cast<const Text*>(model);
    if (text == nullptr) return;
    // copyProperties() has already called setContentSize(), which set this flag on the copy, so
    // the model's own value must be put back here.
    sizeGiven_ = text->sizeGiven_;
    fontFile_ = text->fontFile_;
    fontSize_ = text->fontSize_;
    textColor_ = text->textColor_;
    outlineColor_ = text->outlineColor_;
    outlineSize_ = text->outlineSize_;
    areaSize_ = text->areaSize_;
    hAlign_ = text->hAlign_;
    vAlign_ = text->vAlign_;
    setString(text->text_);
}

}  // namespace engine::ui
