// A text on screen, drawn from a TrueType font (with colour, outline, a text area and
// alignment) or from a bitmap font. The picture is rebuilt when the text or its style changes;
// the content size is the text area when one is set, else the text's own size.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/text/TextRenderer.h"

namespace engine {

class BMFont;
class Texture2D;

class Label : public Node {
public:
    // fontFile goes through the search paths, then the DejaVu fonts, then the default font.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(), TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize);
    // Null, with a log line, when the .fnt file or its pages cannot be read.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    ~Label() override;

    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return style_.color; }
    void enableOutline(const Color4B& color, int size);
    void disableEffect();
    int getOutlineSize() const { return style_.outlineSize; }
    void setFontSize(float size);
    float getFontSize() const { return style_.fontSize; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }

    // The text area; 0 in a direction means "as large as the text".
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return dimensions_; }
    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment alignment);
    void setVerticalAlignment(TextVAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return style_.alignment; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    void setMaxLineWidth(int width);

    bool isBMFont() const { return bmFont_ != nullptr; }
    // The rendered text picture (null for an empty text).
    Texture2D* getTexture() const { return texture_; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;
    // Where draw() puts the text picture, in the label's own space (empty for an empty text),
    // and the part of the picture it draws there.
    Rect getDrawnRect() const;
    Rect getDrawnRegion() const;
    // The text is taller than its area, so its last lines are not drawn.
    // The size of the whole text picture (before any cut).
    const Size& getTextSize() const { return textSize_; }
    bool isCutOff() const { return dimensions_.height > 0 && textSize_.height > dimensions_.height + 0.5f; }

    Label();

private:
    void rebuild();

    std::string text_;
    std::string fontFile_;
    TextStyle style_;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Size dimensions_;
    std::shared_ptr<BMFont> bmFont_;
    int maxLineWidth_ = 0;
    Texture2D* texture_ = nullptr;
    Size textSize_;
};

}  // namespace engine
