// A one-line text input. A tap attaches it to the keyboard; typed text arrives through
// insertText (the desktop backend forwards key input, tests call it directly).
#pragma once

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace engine::ui {

class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontFile, float fontSize);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFontName(const std::string& fontFile) { renderer_->setFontName(fontFile); }
    void setFontSize(float size) { renderer_->setFontSize(size); }
    void setTextColor(const Color4B& color) { renderer_->setTextColor(color); }
    // Length in characters (UTF-8 aware); 0 turns the limit off.
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }
    void setMaxLengthEnabled(bool enabled) { maxLengthEnabled_ = enabled; }
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return password_; }
    // Number of characters (not bytes).
    int getStringLength() const;

    void attachWithIME();
    void detachWithIME();
    bool isAttached() const { return attached_; }
    // Typed text, appended up to the length limit; ignored while detached.
    void insertText(const std::string& text);
    // Removes the last character.
    void deleteBackward();

    void addEventListener(ccTextFieldCallback callback) { callback_ = std::move(callback); }
    Text* getVirtualRenderer() const { return renderer_; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

protected:
    void onSizeChanged() override;

private:
    void refreshShown();
    void send(EventType type);

    std::string text_;
    std::string placeholder_;
    int maxLength_ = 0;
    bool maxLengthEnabled_ = false;
    bool password_ = false;
    bool attached_ = false;
    ccTextFieldCallback callback_;
    Text* renderer_ = nullptr;
};

}  // namespace engine::ui
