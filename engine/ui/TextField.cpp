/*
 * Holds typed UTF-8 text and shows it through an inner Text, which carries either the text, a row
 * of stars or the placeholder. A tap sets the attached state, and insertText() and
 * deleteBackward() work only in that state. Both store the new text, call refreshShown() and then
 * send their event, so a listener sees the finished state. Limits and deletion count characters,
 * not bytes.
 */
#include "engine/ui/TextField.h"

namespace engine::ui {

namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so 0xA9 matches and
// 0x41 does not.
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

int utf8Length(const std::string& text) {
    int count = 0;
    for (unsigned char c : text)
        if (!isContinuationByte(c)) ++count;
    return count;
}

// The first `characters` characters of the text, never cutting a character in two.
std::string utf8Prefix(const std::string& text, int characters) {
    size_t i = 0;
    int seen = 0;
    while (i < text.size()) {
        if (!isContinuationByte(static_cast<unsigned char>(text[i]))) {
            // Stops at the first byte of the next character: with a limit of 2, the bytes 61 C3 A9
            // 62 are cut after A9, giving three bytes for two characters.
            if (seen == characters) break;
            ++seen;
        }
        ++i;
    }
    return text.substr(0, i);
}

}  // namespace

TextField* TextField::create() {
    auto* field = new TextField();
    if (!field->init()) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile, float fontSize) {
    TextField* field = create();
    field->setFontName(fontFile);
    field->setFontSize(fontSize);
    field->setPlaceHolder(placeholder);
    return field;
}

bool TextField::init() {
    if (!Widget::init()) return false;
    renderer_ = Text::create();
    addProtectedChild(renderer_, 0);
    setTouchEnabled(true);
    return true;
}

void TextField::setString(const std::string& text) {
    text_ = (maxLengthEnabled_ && maxLength_ > 0) ? utf8Prefix(text, maxLength_) : text;
    refreshShown();
}

void TextField::setPlaceHolder(const std::string& placeholder) {
    placeholder_ = placeholder;
    refreshShown();
}

void TextField::setMaxLength(int length) {
    maxLength_ = length > 0 ? length : 0;
    maxLengthEnabled_ = maxLength_ > 0;
    // Trims text that is already longer than the new limit.
    setString(text_);
}

void TextField::setPasswordEnabled(bool enabled) {
    password_ = enabled;
    refreshShown();
}

int TextField::getStringLength() const { return utf8Length(text_); }

void TextField::refreshShown() {
    if (text_.empty()) {
        renderer_->setString(placeholder_);
        renderer_->setOpacity(128);
    } else {
        // One star for each character, so an accented letter of two bytes shows one.
        renderer_->setString(password_ ? std::string(static_cast<size_t>(utf8Length(text_)), '*') : text_);
        renderer_->setOpacity(255);
    }
}

void TextField::onSizeChanged() {
    if (renderer_ == nullptr) return;
    const Size size = getContentSize();
    renderer_->setPosition(size.width / 2.f, size.height / 2.f);
}

void TextField::send(EventType type) {
    if (!callback_) return;
    // Holds a reference so that the callback may remove the field from its parent.
    retain();
    callback_(this, type);
    release();
}

void TextField::attachWithIME() {
    if (attached_) return;
    attached_ = true;
    send(EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIME() {
    if (!attached_) return;
    attached_ = false;
    send(EventType::DETACH_WITH_IME);
}

void TextField::insertText(const std::string& text) {
    if (!attached_ || text.empty()) return;
    std::string next = text_ + text;
    if (maxLengthEnabled_ && maxLength_ > 0) next = utf8Prefix(next, maxLength_);
    // At the limit nothing was added, so no event is sent.
    if (next == text_) return;
    text_ = next;
    refreshShown();
    send(EventType::INSERT_TEXT);
}

void TextField::deleteBackward() {
    if (!attached_ || text_.empty()) return;
    size_t end = text_.size() - 1;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text_[end]))) --end;
    // end is now the first byte of the last character: in 61 C3 A9 it moves from 2 to 1, and the
    // erase leaves 61.
    text_.erase(end);
    refreshShown();
    send(EventType::DELETE_BACKWARD);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) { return Widget::onTouchBegan(touch, event); }

void TextField::onTouchEnded(Touch* touch, Event* event) {
    // Read first, because the base method clears the highlight.
    const bool tapped = isHighlighted();
    Widget::onTouchEnded(touch, event);
    if (tapped) attachWithIME();
}

Widget* TextField::createCloneInstance() const { return TextField::create(); }

void TextField::copySpecialProperties(const Widget* model) {
    const auto* field = dynamic_cast<const TextField*>(model);
    if (field == nullptr) return;
    renderer_->copySpecialProperties(field->renderer_);
    placeholder_ = field->placeholder_;
    maxLength_ = field->maxLength_;
    maxLengthEnabled_ = field->maxLengthEnabled_;
    password_ = field->password_;
    // Comes last because it applies the copied limit and replaces whatever text the renderer
    // copied.
    setString(field->text_);
}

}  // namespace engine::ui
