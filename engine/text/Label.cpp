/*
 * Turns a text and its style into a texture and places that texture inside the node's content
 * area. The factories and setters record their values, and most setters then call rebuild(), which
 * renders the text, replaces the texture and sets the content size. getDrawnRegion() and
 * getDrawnRect() work from the sizes rebuild() left behind, and draw() hands their results to the
 * renderer. Whether bmFont_ is set decides which of the two text renderers is used and which
 * setters have an effect.
 */
#include "engine/text/Label.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/image/Texture2D.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/QuadHelpers.h"
#include "engine/render/Renderer.h"
#include "engine/text/BMFont.h"

namespace engine {

Label::Label() = default;

Label::~Label() { safeRelease(texture_); }

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                            TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new Label();
    label->init();
    label->autorelease();
    label->fontFile_ = fontFile;
    // An empty path means the name was not found, so the bare name goes to resolveFontFile
    // instead. fontFile_ keeps the name as given, which is what getFontFile() returns.
    std::string full = FileUtils::shared().fullPathForFilename(fontFile);
    label->style_.fontFile = TextRenderer::resolveFontFile(full.empty() ? fontFile : full);
    label->style_.fontSize = fontSize;
    label->style_.alignment = hAlignment;
    label->vAlignment_ = vAlignment;
    label->dimensions_ = dimensions;
    label->text_ = text;
    label->rebuild();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize) {
    return createWithTTF(text, fontName, fontSize);
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth) {
    std::string full = FileUtils::shared().fullPathForFilename(fntFile);
    // The font is loaded before a label exists, so a failure can return null with nothing to
    // release. The shared pointer keeps the font alive for this label even if the font cache is
    // cleared.
    std::shared_ptr<BMFont> font = full.empty() ? nullptr : BMFont::load(full);
    if (!font) {
        log("Label: cannot load bitmap font \"%s\"", fntFile.c_str());
        return nullptr;
    }
    auto* label = new Label();
    label->init();
    label->autorelease();
    label->fontFile_ = fntFile;
    label->bmFont_ = font;
    label->style_.alignment = hAlignment;
    label->maxLineWidth_ = maxLineWidth;
    label->text_ = text;
    label->rebuild();
    return label;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void Label::setTextColor(const Color4B& color) {
    if (color == style_.color) return;
    style_.color = color;
    // A bitmap font's render() receives only the alignment and wrap width, so the colour is
    // recorded but needs no new picture.
    if (!bmFont_) rebuild();
}

void Label::enableOutline(const Color4B& color, int size) {
    style_.outlineColor = color;
    // A negative size counts as 0, the same value disableEffect() sets.
    style_.outlineSize = std::max(0, size);
    if (!bmFont_) rebuild();
}

void Label::disableEffect() {
    style_.outlineSize = 0;
    if (!bmFont_) rebuild();
}

void Label::setFontSize(float size) {
    if (size == style_.fontSize || bmFont_) return;
    style_.fontSize = size;
    rebuild();
}

void Label::setFontFile(const std::string& fontFile) {
    if (bmFont_) return;
    fontFile_ = fontFile;
    std::string full = FileUtils::shared().fullPathForFilename(fontFile);
    style_.fontFile = TextRenderer::resolveFontFile(full.empty() ? fontFile : full);
    rebuild();
}

void Label::setDimensions(float width, float height) {
    // Negative sides become 0, which leaves that direction as large as the text.
    dimensions_ = Size(std::max(0.f, width), std::max(0.f, height));
    rebuild();
}

void Label::setAlignment(TextHAlignment hAlignment) { setHorizontalAlignment(hAlignment); }

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    style_.alignment = hAlignment;
    vAlignment_ = vAlignment;
    rebuild();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    style_.alignment = alignment;
    rebuild();
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    vAlignment_ = alignment;
    rebuild();
}

void Label::setMaxLineWidth(int width) {
    maxLineWidth_ = std::max(0, width);
    rebuild();
}

void Label::rebuild() {
    Image picture;
    bool ok;
    // A width beyond what an int holds (a layout may say anything) wraps nothing.
    int wrap = maxLineWidth_;
    // A text area's width takes precedence over maxLineWidth_. INT_MAX as a float rounds up to
    // 2147483648, so the strict comparison lets through only widths that the cast to int can hold.
    if (dimensions_.width > 0) {
        wrap = dimensions_.width < static_cast<float>(INT_MAX) ? static_cast<int>(dimensions_.width) : INT_MAX;
    }
    if (bmFont_) {
        ok = bmFont_->render(text_, style_.alignment, wrap, picture);
    } else {
        // The wrap width goes into a copy, so style_ keeps only what the setters stored.
        TextStyle style = style_;
        style.wrapWidth = wrap;
        ok = TextRenderer::render(text_, style, picture);
    }
    safeRelease(texture_);
    textSize_ = Size();
    if (ok && !picture.isEmpty()) {
        texture_ = new Texture2D();
        // The size is read before the next statement moves the picture away.
        textSize_ = Size(float(picture.getWidth()), float(picture.getHeight()));
        texture_->initWithImage(std::move(picture));
    }
    Size content = textSize_;
    if (dimensions_.width > 0) content.width = dimensions_.width;
    if (dimensions_.height > 0) content.height = dimensions_.height;
    // An empty TrueType label without an area height still takes up one line's height, so a layout
    // does not collapse around it; an empty bitmap label gets no such height.
    if (content.height <= 0 && !bmFont_) content.height = float(TextRenderer::lineHeight(style_.fontFile, style_.fontSize));
    setContentSize(content);
}

Rect Label::getDrawnRegion() const {
    // Only the height is cut; a picture wider than the area keeps its full width.
    Rect region(0, 0, textSize_.width, textSize_.height);
    // A text taller than its area is cut at the area's bottom, keeping the first lines.
    if (dimensions_.height > 0 && textSize_.height > dimensions_.height) region.size.height = dimensions_.height;
    return region;
}

Rect Label::getDrawnRect() const {
    if (!texture_) return Rect();
    const Size& content = getContentSize();
    // With y pointing up, this is the picture's bottom edge when its top touches the area's top.
    // For a 200x100 area and an 80x30 picture, y is 70 for top, 35 for centre and 0 for bottom,
    // while x is 0, 60 or 120 for left, centre or right.
    float x = 0, y = content.height - textSize_.height;  // top-left by default
    // Wrapped TrueType lines are aligned inside the picture; a single line is placed here.
    if (content.width > textSize_.width) {
        if (style_.alignment == TextHAlignment::CENTER) x = (content.width - textSize_.width) / 2;
        if (style_.alignment == TextHAlignment::RIGHT) x = content.width - textSize_.width;
    }
    if (vAlignment_ == TextVAlignment::CENTER) y = (content.height - textSize_.height) / 2;
    if (vAlignment_ == TextVAlignment::BOTTOM) y = 0;
    const Rect region = getDrawnRegion();
    // A cut picture fills the area's height, so vertical alignment no longer applies: a 130 high
    // text in a 100 high area draws its top 100 rows from y = 0.
    if (region.size.height < textSize_.height) y = 0;
    // Centring can give half units, such as 35.5, so the position is rounded to whole ones.
    return Rect(std::round(x), std::round(y), region.size.width, region.size.height);
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    if (!texture_) return;
    const Rect at = getDrawnRect();
    Color3B color = getDisplayedColor();
    // The node's colour and opacity are applied here at draw time, so changing them needs no
    // rebuild, unlike the text colour in style_.
    renderer.drawTexture(*texture_, getDrawnRegion(), false, quadFor(transform, at),
                         Color4B(color, combineOpacity(getOpacity(), parentOpacity)));
}

}  // namespace engine
