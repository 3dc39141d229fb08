// Texts fit their boxes: a text larger than its area is drawn smaller down to the smallest
// readable size and then cut at a whole character with "…" (its string stays whole), and the
// text-fit check finds a caption over its button's edge, a text cut short by its area, a text
// out of the window and an icon over a number, and passes a layout where everything fits; a
// character the font lacks (an emoji in a name) is drawn by the fallback font.
#include "UiTestSupport.h"

#include <filesystem>

#include "engine/automation/TextFit.h"
#include "engine/image/Image.h"
#include "engine/text/Label.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace {

Text* boxed(const std::string& value, float fontSize, Size area) {
    Text* text = Text::create(value, "DejaVuSans-Bold.ttf", fontSize);
    text->enableOutline(Color4B(60, 30, 10, 255), 2);
    text->setTextAreaSize(area);
    return text;
}

float drawnSize(Text* text) { return text->getVirtualRenderer()->getFontSize(); }
std::string shown(Text* text) { return text->getVirtualRenderer()->getString(); }

bool hasProblem(const std::vector<automation::TextOffence>& offences, const std::string& node, const std::string& part) {
    for (const auto& offence : offences)
        if (offence.node.find(node) != std::string::npos && offence.problem.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(UiTest, TextsShrinkThenCutToFitTheirArea) {
    const struct {
        std::string text;
        float fontSize;
        Size area;
        bool shrinks;
        bool cut;
    } cases[] = {
        {"Player2", 20, Size(140, 32), false, false},               // a name that fits its line
        {"Ngôn ngữ · Language", 26, Size(260, 40), true, false},    // a title a little too wide
        {"Hoàn thành nhiệm vụ!", 32, Size(380, 50), true, false},   // one line instead of two
        {"Nguyễn " + std::string(193, 'W'), 23, Size(140, 32), true, true},  // a 200-character name
    };
    for (const auto& c : cases) {
        Text* text = boxed(c.text, c.fontSize, c.area);
        Label* label = text->getVirtualRenderer();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(text->getString(), c.text);
        EXPECT_LE(label->getTextSize().width, c.area.width + 0.5f) << c.text;
        EXPECT_LE(label->getTextSize().height, c.area.height + 0.5f) << c.text;
        EXPECT_EQ(drawnSize(text) < c.fontSize, c.shrinks) << c.text;
        EXPECT_GE(drawnSize(text), Text::SMALLEST_FIT_SIZE) << c.text;
        const std::string drawn = shown(text);
        EXPECT_EQ(drawn.size() > 3 && drawn.compare(drawn.size() - 3, 3, "\u2026") == 0, c.cut) << drawn;
        if (c.cut) {
            EXPECT_GT(drawn.size(), 4u) << "keeps as much of the text as fits";
        }
    }
    // Fitting can be turned off: the text is then cut at the bottom of its area, as drawn.
    Text* free = boxed("Hoàn thành nhiệm vụ!", 32, Size(380, 50));
    free->setFitToArea(false);
    EXPECT_EQ(drawnSize(free), 32);
    EXPECT_TRUE(free->getVirtualRenderer()->isCutOff());
}

TEST_F(UiTest, TheTextFitCheckNamesEachTextThatDoesNotFit) {
    // A 300 × 300 window: a ribbon with a title too wide for it, a text cut by its area (fitting
    // off), a text hanging out of the window, a number under a coin icon, a label that fits, and a
    // name over a turning glow, which is no box.
    const char* layout = R"({
      "kind": "Node", "name": "root", "size": [300, 300],
      "children": [
        {"kind": "Layout", "name": "ribbon", "size": [120, 50], "position": [90, 225], "backgroundColor": [255, 136, 32],
         "children": [{"kind": "Text", "name": "titletxt", "text": "PLAY NOW PLEASE", "fontSize": 26, "position": [60, 25]}]},
        {"kind": "Text", "name": "cuttxt", "text": "one two three four five six", "fontSize": 20,
         "areaSize": [80, 24], "size": [80, 24], "position": [150, 180]},
        {"kind": "Text", "name": "edgetxt", "text": "far to the right", "fontSize": 20, "position": [290, 120]},
        {"kind": "Layout", "name": "pill", "size": [160, 40], "position": [20, 40], "backgroundColor": [40, 26, 96],
         "children": [
           {"kind": "Text", "name": "cointxt", "text": "9.999.999", "fontSize": 20, "position": [80, 20]},
           {"kind": "Layout", "name": "coinicon", "size": [30, 30], "position": [100, 5], "backgroundColor": [255, 204, 51]}
         ]},
        {"kind": "Layout", "name": "card", "size": [120, 40], "position": [170, 40], "backgroundColor": [40, 26, 96],
         "children": [{"kind": "Text", "name": "oktxt", "text": "Fine", "fontSize": 20, "position": [60, 20]}]},
        {"kind": "Layout", "name": "glow", "size": [100, 100], "anchor": [0.5, 0.5], "position": [100, 120],
         "backgroundColor": [255, 220, 120]},
        {"kind": "Text", "name": "nametxt", "text": "A winner's name", "fontSize": 20, "position": [100, 120]}
      ]
    })";
    Node* root = LayoutLoader::createNodeFromString(layout, "fit.json");
    ASSERT_NE(root, nullptr);
    Helper::find<Text>(root, "cuttxt")->setFitToArea(false);
    root->getChildByName("glow")->setRotation(30);
    const auto offences = automation::judgeTexts(root, Rect(0, 0, 300, 300)).offences;
    std::string all;
    for (const auto& offence : offences) all += offence.describe() + "\n";
    EXPECT_TRUE(hasProblem(offences, "cuttxt", "cut off")) << all;
    EXPECT_TRUE(hasProblem(offences, "edgetxt", "outside the window")) << all;
    EXPECT_TRUE(hasProblem(offences, "cointxt", "covered by \"coinicon\"")) << all;
    EXPECT_FALSE(hasProblem(offences, "oktxt", "")) << all;
    EXPECT_TRUE(hasProblem(offences, "titletxt", "over the edge of \"ribbon\"")) << all;
    EXPECT_FALSE(hasProblem(offences, "nametxt", "")) << all;
    // A text's ink lies inside its node and draws something; two texts apart do not overlap.
    const Rect fine = automation::inkOfText(Helper::find<Text>(root, "oktxt"));
    const Rect card(170, 40, 120, 40);
    EXPECT_GT(fine.size.width, 0.f);
    EXPECT_GE(fine.getMinX(), card.getMinX());
    EXPECT_LE(fine.getMaxX(), card.getMaxX());
    EXPECT_GE(fine.getMinY(), card.getMinY());
    EXPECT_LE(fine.getMaxY(), card.getMaxY());
    EXPECT_EQ(automation::inkOfText(root).size.width, 0.f) << "not a text";
}

TEST_F(UiTest, CharactersTheFontLacksComeFromTheFallbackFont) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(TextRenderer::FALLBACK_FONT, missing))
        GTEST_SKIP() << "the fallback font (fonts-symbola) is not installed";
    // The seeded name with emoji: its emoji are drawn as the fallback font draws them.
    TextStyle own;
    own.fontFile = TextRenderer::resolveFontFile("DejaVuSans.ttf");
    own.fontSize = 20;
    TextStyle fallback = own;
    fallback.fontFile = TextRenderer::FALLBACK_FONT;
    Image mixed, alone, emoji;
    ASSERT_TRUE(TextRenderer::render("🎉", own, mixed));
    ASSERT_TRUE(TextRenderer::render("🎉", fallback, emoji));
    ASSERT_GT(emoji.getWidth(), 0);
    EXPECT_EQ(mixed.getWidth(), emoji.getWidth());
    int differing = 0;
    for (int y = 0; y < std::min(mixed.getHeight(), emoji.getHeight()); ++y)
        for (int x = 0; x < std::min(mixed.getWidth(), emoji.getWidth()); ++x)
            differing += mixed.pixelAt(x, y)[3] != emoji.pixelAt(x, y)[3];
    EXPECT_LT(differing, mixed.getWidth()) << "the emoji is not the fallback font's";
    // A whole name: wider than its letters alone by the two emoji, and outlined as well.
    ASSERT_TRUE(TextRenderer::render("Thảo 🎉🌸 Vy", own, mixed));
    ASSERT_TRUE(TextRenderer::render("Thảo  Vy", own, alone));
    EXPECT_GT(mixed.getWidth(), alone.getWidth() + 20);
    own.outlineSize = 2;
    Image outlined;
    ASSERT_TRUE(TextRenderer::render("Thảo 🎉🌸 Vy", own, outlined));
    EXPECT_EQ(outlined.getWidth(), mixed.getWidth() + 4);
}
