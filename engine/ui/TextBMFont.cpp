/*
 * Shows text through a bitmap font label that is rebuilt when the font file changes and only
 * updated when the text changes. Both setters store their value and leave the work to
 * refreshLabel(), where fontOfLabel_ remembers which font was last tried. The label is kept
 * centred in the widget.
 */
#include "engine/ui/TextBMFont.h"

#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/base/Log.h"

namespace engine::ui {

TextBMFont* TextBMFont::create() {
    auto* text = new TextBMFont();
    if (!text->init()) {
        delete text;
        return nullptr;
    }
    text->autorelease();
    return text;
}

TextBMFont* TextBMFont::create(const std::string& value, const std::string& fntFile) {
    TextBMFont* text = create();
    text->setFntFile(fntFile);
    text->setString(value);
    return text;
}

void TextBMFont::setFntFile(const std::string& fntFile) {
    fntFile_ = fntFile;
    refreshLabel();
}

void TextBMFont::setString(const std::string& text) {
    text_ = text;
    refreshLabel();
}

void TextBMFont::refreshLabel() {
    if (label_ != nullptr && label_->getString() != text_ && fontOfLabel_ == fntFile_) {
        label_->setString(text_);
    } else if (fontOfLabel_ != fntFile_) {
        if (label_ != nullptr) {
            label_->removeFromParent();
            label_ = nullptr;
        }
        // Recorded before the checks, so a missing font is looked up and logged once and not again
        // at each text change.
        fontOfLabel_ = fntFile_;
        if (fntFile_.empty()) return;
        if (FileUtils::shared().fullPathForFilename(fntFile_).empty()) {
            log("UI: bitmap font \"%s\" not found; the text is kept but not drawn", fntFile_.c_str());
            return;
        }
        label_ = Label::createWithBMFont(fntFile_, text_);
        if (label_ == nullptr) return;
        addProtectedChild(label_, 0);
    }
    if (label_ == nullptr) return;
    // The base call leaves sizeGiven_ false, so the widget keeps following its text.
    if (!sizeGiven_) Widget::setContentSize(label_->getContentSize());
    const Size box = getContentSize();
    label_->setAnchorPoint(Vec2(0.5f, 0.5f));
    label_->setPosition(box.width / 2.f, box.height / 2.f);
}

void TextBMFont::setContentSize(const Size& size) {
    sizeGiven_ = true;
    Widget::setContentSize(size);
    // The class has no onSizeChanged() of its own, so the label is centred again here.
    if (label_ != nullptr) label_->setPosition(size.width / 2.f, size.height / 2.f);
}

Widget* TextBMFont::createCloneInstance() const { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(const Widget* model) {
    const auto* text = dynamic_cast<const TextBMFont*>(model);
    if (text == nullptr) return;
    sizeGiven_ = text->sizeGiven_;
    // Set without a refresh, so that setString() builds the label once with font and text
    // together.
    fntFile_ = text->fntFile_;
    setString(text->text_);
}

}  // namespace engine::ui
