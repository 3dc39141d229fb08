/*
 * Draws a string through one child label that follows the widget's stored settings. Nearly all
 * setters store their value and call refreshLabel(), which creates the label the first time,
 * pushes the whole state into it, lets fitLabel() shrink or cut the text, then sizes the widget
 * and places the label. The stored text and font size stay as the caller gave them; fitting
 * changes only the label, so each refresh starts again from the full values.
 */
#include "engine/ui/Text.h"

#include "engine/text/Label.h"

#include <algorithm>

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
    // Zero or less means no outline, and refreshLabel() then turns the label's effect off.
    outlineSize_ = size > 0 ? size : 0;
    refreshLabel();
}

void Text::disableOutline() {
    outlineSize_ = 0;
    refreshLabel();
}

void Text::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    // An area with only one side set still reaches the label as its dimensions, but does not fix
    // the widget's size.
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

void Text::setFitToArea(bool fit) {
    fit_ = fit;
    refreshLabel();
}

void Text::setFitSize(const Size& size) {
    if (size.width == fitSize_.width && size.height == fitSize_.height) return;
    fitSize_ = size;
    refreshLabel();
}

void Text::setContentSize(const Size& size) {
    // Marks the size as chosen from outside, so refreshLabel() stops following the label's own
    // size.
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
        // The settings stay stored, so the next setter tries again to create the label.
        if (label_ == nullptr) return;
        addProtectedChild(label_, 0);
    } else {
        label_->setFontFile(fontFile_);
        // Undoes any shrinking by an earlier fitLabel(), as setString() below undoes a cut.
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
    // Must come before the size is read, since fitting can change the label's size.
    fitLabel();
    const Size box = sizeGiven_ ? getContentSize() : label_->getContentSize();
    // Calls the base method because the override would set sizeGiven_ and freeze the widget at its
    // first measured size.
    if (!sizeGiven_) Widget::setContentSize(box);
    // The text sits in the box as its alignment says.
    const float ax = hAlign_ == TextHAlignment::LEFT ? 0.f : hAlign_ == TextHAlignment::CENTER ? 0.5f : 1.f;
    const float ay = vAlign_ == TextVAlignment::BOTTOM ? 0.f : vAlign_ == TextVAlignment::CENTER ? 0.5f : 1.f;
    // Anchor and position share the same fractions: right-aligned in a box 200 wide, the label's
    // right edge lands at x = 200.
    label_->setAnchorPoint(Vec2(ax, ay));
    label_->setPosition(box.width * ax, box.height * ay);
}

void Text::fitLabel() {
    // The box: the text area, else a size the layout gave (one line in it).
    const Size box = areaSize_.width > 0.f && areaSize_.height > 0.f ? areaSize_
                     : fitSize_.width > 0.f && fitSize_.height > 0.f ? fitSize_
                     : sizeGiven_                                     ? getContentSize()
                                                                      : Size();
    if (!fit_ || box.width <= 0.f || box.height <= 0.f || text_.empty()) return;
    // A wrapped picture is as wide as its wrapping width and the outline on both sides.
    const float outline = 2.f * static_cast<float>(outlineSize_);
    auto fits = [this, box, outline] {
        const Size& drawn = label_->getTextSize();
        return drawn.width <= box.width + outline + 0.5f && drawn.height <= box.height + 0.5f;
    };
    if (fits()) return;
    // At font size 20 the floor is 14, or SMALLEST_FIT_SIZE if that is larger, but never above 20
    // itself.
    const float smallest = std::min(fontSize_, std::max(SMALLEST_FIT_SIZE, fontSize_ * 0.7f));
    // With a floor of 14 this tries 19 down to 14; the 0.01 absorbs float rounding in the floor.
    // The last size tried stays for the cutting below.
    for (float size = fontSize_ - 1.f; !fits() && size >= smallest - 0.01f; size -= 1.f) label_->setFontSize(size);
    if (fits()) return;
    // Still too large: keep the longest run of whole characters that fits, then "…".
    std::vector<size_t> starts;
    // UTF-8 continuation bytes are skipped so a cut never splits a character: "aéb" gives starts
    // 0, 1 and 3.
    for (size_t at = 0; at < text_.size(); ++at)
        if ((static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80) starts.push_back(at);
    // Zero characters are assumed to fit without measuring, so a very small box ends up with the
    // ellipsis alone.
    size_t low = 0, high = starts.size();  // `low` characters fit, `high` do not
    // With 5 characters of which 3 fit, it tries 2, 3 and 4, then stops at low = 3, high = 4.
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        std::string kept = text_.substr(0, starts[middle]);
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        label_->setString(kept + "\u2026");
        (fits() ? low : high) = middle;
    }
    std::string kept = text_.substr(0, low < starts.size() ? starts[low] : text_.size());
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    // Set again because the last probe in the loop may have been one that did not fit.
    label_->setString(kept + "\u2026");
}

Widget* Text::createCloneInstance() const { return Text::create(); }

void Text::copySpecialProperties(const Widget* model) {
    const auto* text = dynamic_cast<const Text*>(model);
    if (text == nullptr) return;
    // Fields are assigned directly so that only the closing setString() refreshes, once everything
    // is in place.
    sizeGiven_ = text->sizeGiven_;
    fontFile_ = text->fontFile_;
    fontSize_ = text->fontSize_;
    textColor_ = text->textColor_;
    outlineColor_ = text->outlineColor_;
    outlineSize_ = text->outlineSize_;
    areaSize_ = text->areaSize_;
    hAlign_ = text->hAlign_;
    vAlign_ = text->vAlign_;
    fit_ = text->fit_;
    fitSize_ = text->fitSize_;
    setString(text->text_);
}

}  // namespace engine::ui
