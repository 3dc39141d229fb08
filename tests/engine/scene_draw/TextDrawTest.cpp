// TrueType and bitmap-font labels: the ink lands inside the label, follows the alignment and
// the colour, and bad font files are reported.
#include <fstream>

#include "DrawFixture.h"
#include "engine/image/Texture2D.h"
#include "engine/text/BMFont.h"
#include "engine/text/Label.h"

using namespace drawtest;
using engine::Color4B;
using engine::Label;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

namespace {

// Bounds and number of the matching pixels. The minimums start high and the maximums at -1 so that
// the first match replaces all four; with no match they keep these values, so the count has to be
// checked before the bounds mean anything.
struct Ink {
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1, count = 0;
};

// Where the canvas differs from black (y from the bottom).
Ink inkOf(const DrawTest& test, const engine::Image& canvas, bool (*match)(const uint8_t*)) {
    Ink ink;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x) {
            const uint8_t* p = canvas.pixelAt(x, y);
            if (!match(p)) continue;
            // Canvas rows run from the top while node positions run from the bottom. With a height
            // of 100, row 0 becomes 99 and row 99 becomes 0.
            int up = canvas.getHeight() - 1 - y;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, up);
            ink.maxY = std::max(ink.maxY, up);
            ++ink.count;
        }
    (void)test;
    return ink;
}

// The limit of 40 leaves out the faintest edge pixels of smoothed glyphs.
bool anyInk(const uint8_t* p) { return p[0] > 40 || p[1] > 40 || p[2] > 40; }
// Accepts strongly covered pixels only: red text blended half with black gives about 128 and is
// not counted.
bool reddish(const uint8_t* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }
bool bluish(const uint8_t* p) { return p[2] > 150 && p[0] < 80 && p[1] < 80; }

}  // namespace

using TextDraw = DrawTest;

TEST_F(TextDraw, TrueTypeTextInksInsideItsBoxInItsColour) {
    // The second text adds accented letters, which take several bytes each in UTF-8 and put marks
    // above and below the letters.
    for (const char* text : {"Hello", "Xin chào Việt Nam"}) {
        SCOPED_TRACE(text);
        Label* label = Label::createWithTTF(text, "fonts/DejaVuSans.ttf", 14);
        ASSERT_NE(label->getTexture(), nullptr);
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(2, 40);
        Size size = label->getContentSize();
        EXPECT_GT(size.width, 20);
        EXPECT_GE(size.height, 14);
        Ink ink = inkOf(*this, draw(label), reddish);
        EXPECT_GT(ink.count, 30);
        EXPECT_GE(ink.minX, 2);
        // The bound includes one column past the box: with a width of 40 the box ends at column
        // 41, and 42 still passes.
        EXPECT_LE(ink.maxX, 2 + int(size.width));
        EXPECT_GE(ink.minY, 40);
        EXPECT_LE(ink.maxY, 40 + int(size.height));
        // Looks at the picture just drawn again: blue ink would mean that the text colour was not
        // applied.
        EXPECT_EQ(inkOf(*this, canvas_, bluish).count, 0);
    }
}

TEST_F(TextDraw, OutlineGrowsTheTextAndHasItsOwnColour) {
    // This label is never drawn; it only gives the width without an outline.
    Label* plain = Label::createWithTTF("Go", "DejaVuSans-Bold.ttf", 20);
    Label* outlined = Label::createWithTTF("Go", "DejaVuSans-Bold.ttf", 20);
    outlined->setTextColor(Color4B(255, 0, 0, 255));
    outlined->enableOutline(Color4B(0, 0, 255, 255), 2);
    // An outline of 2 px adds 2 on the left and 2 on the right, hence 4.
    EXPECT_EQ(outlined->getContentSize().width, plain->getContentSize().width + 4);
    outlined->setPosition(50, 50);
    draw(outlined);
    EXPECT_GT(inkOf(*this, canvas_, bluish).count, 20);
    // The fill has to stay visible inside the outline, so both colours must appear in the same
    // picture.
    EXPECT_GT(inkOf(*this, canvas_, reddish).count, 20);
    outlined->disableEffect();
    EXPECT_EQ(outlined->getContentSize().width, plain->getContentSize().width);
}

TEST_F(TextDraw, TextAreaAlignsAndWrapsInside) {
    // The two flags say which side the ink must be on, so each case checks both directions with
    // the same comparisons.
    struct Case { const char* name; TextHAlignment h; TextVAlignment v; bool nearLeft, nearTop; } cases[] = {
        {"left top", TextHAlignment::LEFT, TextVAlignment::TOP, true, true},
        {"right bottom", TextHAlignment::RIGHT, TextVAlignment::BOTTOM, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithTTF("ab", "DejaVuSans.ttf", 12, Size(80, 60), c.h, c.v);
        EXPECT_EQ(label->getContentSize(), Size(80, 60));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(10, 20);
        Ink ink = inkOf(*this, draw(label), anyInk);
        ASSERT_GT(ink.count, 0);
        // The area covers x from 10 to 90 and y from 20 to 80. Left-aligned ink starts near 10 and
        // right-aligned ink well past 30; likewise only a line at the top reaches above 60.
        EXPECT_EQ(ink.minX < 30, c.nearLeft) << ink.minX;
        EXPECT_EQ(ink.maxY > 60, c.nearTop) << ink.maxY;
        EXPECT_GE(ink.minX, 10);
        EXPECT_LE(ink.maxX, 90);
    }
    Label* wrapped = Label::createWithTTF("one two three four five six", "DejaVuSans.ttf", 12);
    float oneLine = wrapped->getContentSize().height;
    // The width is fixed at 60, while a height of 0 lets the label grow with its lines.
    wrapped->setDimensions(60, 0);
    EXPECT_EQ(wrapped->getContentSize().width, 60);
    EXPECT_GT(wrapped->getContentSize().height, oneLine * 2) << "wrapped onto several lines";
    // A layout may ask for an area wider than any int: the text then stays on one line.
    wrapped->setDimensions(4e22f, 0);
    EXPECT_EQ(wrapped->getContentSize().height, oneLine);
}

TEST_F(TextDraw, EmptyTextAndChangesKeepTheSizeRight) {
    Label* label = Label::createWithTTF("", "DejaVuSans.ttf", 16);
    // An empty string makes no texture, so code that uses the texture has to allow for null.
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_GT(label->getContentSize().height, 0) << "an empty line still has a height";
    label->setString("120");
    float three = label->getContentSize().width;
    // Going from three digits to one shows that the size is measured again and does not just grow.
    label->setString("1");
    EXPECT_LT(label->getContentSize().width, three);
    EXPECT_EQ(label->getString(), "1");
    draw(label);  // no crash with a missing font either
    Label* fallback = Label::createWithTTF("x", "fonts/NotInstalled.ttf", 16);
    EXPECT_NE(fallback->getTexture(), nullptr) << "an unknown font falls back to the default";
}

namespace {

// A bitmap font of three glyphs: 'A' a 4 × 6 block, 'B' a 2 × 6 block, ' ' nothing.
void writeBitmapFont(DrawTest& test, const std::string& dir) {
    engine::Image page(8, 8);
    // One white 6 × 6 square serves both letters: 'A' takes columns 0 to 3 and 'B' columns 4 and
    // 5. Alpha is filled too, so the glyphs are opaque.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = page.pixelAt(x, y);
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    // A failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(page.saveToFile(dir + "/digits.png"));
    // The unnamed stream is closed at the end of this statement, so the file is complete before a
    // label reads it.
    std::ofstream(dir + "/digits.fnt") << "info face=\"Test\" size=6\n"
                                          "common lineHeight=8 base=6 scaleW=8 scaleH=8 pages=1\n"
                                          "page id=0 file=\"digits.png\"\n"
                                          "chars count=3\n"
                                          "char id=65 x=0 y=0 width=4 height=6 xoffset=0 yoffset=1 xadvance=5 page=0\n"
                                          "char id=66 x=4 y=0 width=2 height=6 xoffset=0 yoffset=1 xadvance=3 page=0\n"
                                          "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=2 page=0\n"
                                          "kerning first=65 second=66 amount=-1\n";
    (void)test;
}

}  // namespace

TEST_F(TextDraw, BitmapFontLaysOutGlyphsWithKerningAndLines) {
    writeBitmapFont(*this, dir_.string());
    Label* label = Label::createWithBMFont("digits.fnt", "AB");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isBMFont());
    // A at 0..4, B kerned one left at 4..6.
    EXPECT_EQ(label->getContentSize(), Size(7, 8)) << "width to the last advance";
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(10, 10);
    draw(label);
    EXPECT_EQ(at(10, 12), WHITE);
    EXPECT_EQ(at(13, 12), WHITE);
    EXPECT_EQ(at(5 + 10, 12), WHITE);   // B
    // This pixel shows the kerning: 'B' covers 14 and 15, but without the pair it would cover 15
    // and 16.
    EXPECT_EQ(at(6 + 10, 12), BLACK);
    EXPECT_EQ(at(10, 17), BLACK) << "the one-pixel y offset leaves the top row empty";

    label->setString("A\nBB");
    // Two lines of 8 px each.
    EXPECT_EQ(label->getContentSize().height, 16);
    label->setString("A?A");  // unknown glyphs are skipped
    // Two advances of 5: the skipped character adds no width of its own.
    EXPECT_EQ(label->getContentSize().width, 10);

    // This descriptor has a glyph but no common or page line, and is refused as a whole.
    std::ofstream(path("bad.fnt")) << "info face=\"x\"\nchar id=65 x=0 y=0 width=4 height=6\n";
    EXPECT_EQ(Label::createWithBMFont("bad.fnt", "A"), nullptr);
    EXPECT_EQ(Label::createWithBMFont("missing.fnt", "A"), nullptr);
    EXPECT_TRUE(logged("missing.fnt"));
}

TEST(Utf8, DecodesAndReplacesBrokenBytes) {
    // The three bytes carry the bits 1, 3B and 07, which join to U+1EC7.
    EXPECT_EQ(engine::decodeUtf8("Vi\xe1\xbb\x87t"), std::u32string(U"Vi\u1EC7t"));
    // The literal is split because a hex escape takes in every hex digit after it, so the letter b
    // would become part of the escape.
    EXPECT_EQ(engine::decodeUtf8("a\xff" "b"), std::u32string(U"a\uFFFDb"));
    // A sequence cut short gives one replacement character for each of its bytes, not one for the
    // whole.
    EXPECT_EQ(engine::decodeUtf8("\xe1\xbb"), std::u32string(U"\uFFFD\uFFFD"));
}
