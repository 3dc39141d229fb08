// Text drawn from a bitmap font (.fnt), used for score digits.
#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine {
class Label;
}

namespace engine::ui {

class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);

    void setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return fntFile_; }
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    Label* getVirtualRenderer() const { return label_; }
    // A size set from outside stays; until then the widget takes the size of its text.
    void setContentSize(const Size& size) override;

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    void refreshLabel();

    std::string fntFile_;
    std::string text_;
    Label* label_ = nullptr;
    std::string fontOfLabel_;
    bool sizeGiven_ = false;
};

}  // namespace engine::ui
