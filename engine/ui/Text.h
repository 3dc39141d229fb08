// A line or block of TrueType text: font file, size, colour, outline and an optional fixed
// text area with alignment. The text is aligned inside the widget's box; a widget without a
// size of its own takes the size of its text.
#pragma once

#include "engine/text/TextRenderer.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {
class Label;
}

namespace engine::ui {

class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontFile, float fontSize);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    void enableOutline(const Color4B& color, int size = 1);
    void disableOutline();
    bool isOutlineEnabled() const { return outlineSize_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineSize() const { return outlineSize_; }
    // A fixed box the text wraps and aligns in; an empty size means one free line.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return areaSize_; }
    void setTextHorizontalAlignment(TextHAlignment align);
    TextHAlignment getTextHorizontalAlignment() const { return hAlign_; }
    void setTextVerticalAlignment(TextVAlignment align);
    TextVAlignment getTextVerticalAlignment() const { return vAlign_; }

    // On (the default): a text that does not fit its text area (or the size a layout gave it)
    // is drawn smaller, down to the
    // smallest readable size, and what still does not fit is cut at a whole character and
    // ends in "…". getString() keeps the whole text.
    void setFitToArea(bool fit);
    bool isFitToArea() const { return fit_; }
    // The box to fit in when the text has no area of its own (a button's caption: the button
    // less its round ends); zero for none.
    void setFitSize(const Size& size);
    // The smallest size a text is drawn at to fit.
    static constexpr float SMALLEST_FIT_SIZE = 17.f;

    // A size set from outside (a layout, a text area) stays; until then the widget takes the
    // size of its text.
    void setContentSize(const Size& size) override;

    // The drawing node of the text, null where text cannot be drawn.
    Label* getVirtualRenderer() const { return label_; }

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

protected:
    void onSizeChanged() override;
    void refreshLabel();
    void fitLabel();

private:
    std::string text_;
    std::string fontFile_;
    float fontSize_ = 20.f;
    Color4B textColor_ = Color4B(255, 255, 255, 255);
    Color4B outlineColor_ = Color4B(0, 0, 0, 255);
    int outlineSize_ = 0;
    Size areaSize_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Label* label_ = nullptr;
    bool sizeGiven_ = false;
    bool fit_ = true;
    Size fitSize_;
};

}  // namespace engine::ui
