/*
 * Feeds JSON layouts to LayoutLoader, from a string or through the search paths, and checks both
 * the node tree that comes back and the log lines written on the way. One dialog layout serves the
 * tests of fields, resizing, failed lookups and files, while the tests of malformed input bring
 * small layouts of their own. Nodes are fetched by name through Helper, among the direct children
 * or at any depth. Tests that loop over a table start each row afresh, by calling SetUp again or
 * by emptying the captured log.
 */
#include "UiTestSupport.h"

#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

#include <filesystem>
#include <fstream>

using namespace engine;
using namespace engine::ui;

namespace {

// Four tests rely on these names and numbers. "toplo" has only a fractional size, and "dialo" a
// fixed size with a fractional position, so both depend on the size of what holds them. The
// percent of 130 and the missing picture are there on purpose, to be clamped and reported.
const char* kDialog = R"({
  "kind": "Node", "name": "root", "size": [480, 800],
  "children": [
    {"kind": "Layout", "name": "toplo", "sizePercent": [1, 1], "touchEnabled": true,
     "backgroundColor": [0, 0, 0], "backgroundOpacity": 180,
     "children": [
       {"kind": "Layout", "name": "dialo", "size": [400, 300], "anchor": [0.5, 0.5], "positionPercent": [0.5, 0.5],
        "children": [
          {"kind": "Text", "name": "titletxt", "text": "Thông tin", "fontSize": 28, "position": [200, 270],
           "outline": {"color": [0, 0, 0, 255], "size": 2}, "hAlign": "center"},
          {"kind": "Button", "name": "closebtn", "tag": 3, "size": [60, 60], "position": [370, 270],
           "normal": {"frame": "btn_close.png"}, "zoomScale": 0},
          {"kind": "TextBMFont", "name": "scoretxtbmf", "fnt": "score.fnt", "text": "120"},
          {"kind": "LoadingBar", "name": "LoadingBar_1", "size": [300, 20], "percent": 130},
          {"kind": "ImageView", "name": "image", "image": {"file": "missing_flag.png"}, "size": [40, 30]},
          {"kind": "ListView", "name": "languagelv", "size": [380, 200], "itemsMargin": 4, "bounce": true,
           "children": [{"kind": "Layout", "size": [380, 50]}, {"kind": "Layout", "size": [380, 50]}]}
        ]}
     ]}
  ]
})";

}  // namespace

TEST_F(UiTest, LayoutBuildsTheNamedTreeWithItsFields) {
    Node* root = LayoutLoader::createNodeFromString(kDialog, "dialog.json");
    // ASSERT ends the test on null; EXPECT would go on and use the null root below.
    ASSERT_NE(root, nullptr);
    auto* background = Helper::child<Layout>(root, "toplo");
    ASSERT_NE(background, nullptr);
    // The background fills its parent through its fractional size.
    EXPECT_EQ(background->getContentSize(), Size(480, 800));
    EXPECT_TRUE(background->isTouchEnabled());
    EXPECT_EQ(background->getBackGroundColorOpacity(), 180);
    auto* panel = Helper::find<Layout>(root, "dialo");
    ASSERT_NE(panel, nullptr);
    // Half of the 480 × 800 parent: 0.5 × 480 = 240 and 0.5 × 800 = 400.
    EXPECT_EQ(panel->getPosition(), Vec2(240, 400));
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0.5f, 0.5f));

    auto* title = Helper::find<Text>(root, "titletxt");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Thông tin");
    EXPECT_EQ(title->getFontSize(), 28.f);
    EXPECT_EQ(title->getOutlineSize(), 2);
    auto* close = Helper::find<Button>(root, "closebtn");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getTag(), 3);
    EXPECT_EQ(close->getZoomScale(), 0.f);
    EXPECT_EQ(close->getContentSize(), Size(60, 60));
    EXPECT_EQ(Helper::find<TextBMFont>(root, "scoretxtbmf")->getString(), "120");
    // The layout asks for 130 percent, which is held to a full bar.
    EXPECT_EQ(Helper::find<LoadingBar>(root, "LoadingBar_1")->getPercent(), 100.f);
    // A picture that is not there: a log line, and the size from the layout.
    EXPECT_EQ(Helper::find<ImageView>(root, "image")->getContentSize(), Size(40, 30));
    EXPECT_TRUE(logged("missing_flag.png"));
    auto* list = Helper::find<ListView>(root, "languagelv");
    ASSERT_NE(list, nullptr);
    // The two unnamed panels under "children" must become rows of the list.
    EXPECT_EQ(list->getItems().size(), 2u);
    EXPECT_TRUE(list->isBounceEnabled());
}

// Resizing the root to the visible size and laying it out again carries the fractions through.
TEST_F(UiTest, DoLayoutAppliesFractionsAfterTheRootIsResized) {
    Node* root = LayoutLoader::createNodeFromString(kDialog, "dialog.json");
    ASSERT_NE(root, nullptr);
    root->setContentSize(Size(480, 854));
    // The fractions have to be worked out from the top down: "toplo" first grows to 1 × 854, and
    // only then does half of its height put "dialo" at 427 instead of 400.
    Helper::doLayout(root);
    EXPECT_EQ(root->getChildByName("toplo")->getContentSize(), Size(480, 854));
    EXPECT_EQ(Helper::find<Node>(root, "dialo")->getPosition(), Vec2(240, 427));
}

// A screen asking for a node the layout lacks gets null and a line saying what was missing.
TEST_F(UiTest, MissingOrMistypedNodesAreReportedNotFatal) {
    Node* root = LayoutLoader::createNodeFromString(kDialog, "dialog.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Helper::find<Button>(root, "confirmbtn"), nullptr);
    EXPECT_TRUE(logged("node \"confirmbtn\" not found under \"root\""));
    // The node exists but is a Text, so asking for a Button gives null just as a missing name
    // does.
    EXPECT_EQ(Helper::find<Button>(root, "titletxt"), nullptr);
    EXPECT_TRUE(logged("\"titletxt\""));
    EXPECT_EQ(Helper::child<Node>(root, "dialo"), nullptr);  // not a direct child
}

TEST_F(UiTest, BadLayoutsAreReportedWithTheirPlace) {
    struct Case {
        const char* name;
        const char* json;
        // Whether a root still comes back. Only input without a usable root object gives null; a
        // bad field or an unknown kind is logged and the rest is built.
        bool builds;
        const char* logPart;
    };
    const Case cases[] = {
        {"broken JSON", R"({"kind": "Layout", "children": [)", false, "not valid JSON"},
        {"root not an object", R"([1, 2])", false, "must be a JSON object"},
        {"unknown kind", R"({"name": "r", "children": [{"kind": "Gizmo", "name": "g", "children": [{"name": "inner"}]}]})",
         true, "unknown kind \"Gizmo\""},
        {"wrong field type", R"({"name": "r", "kind": "Button", "size": "big", "tag": 1.5})", true,
         "field \"size\" should be"},
        {"widget field on a plain node", R"({"name": "r", "touchEnabled": true})", true, "used on widgets only"},
        {"children not a list", R"({"name": "r", "children": {"kind": "Text"}})", true, "field \"children\""},
    };
    for (const auto& c : cases) {
        // Every row expects "bad.json" in the log, so each one begins from the fixture's own
        // start.
        SetUp();
        // The layout comes from the string; the second argument is the name the messages must
        // carry.
        Node* root = LayoutLoader::createNodeFromString(c.json, "bad.json");
        EXPECT_EQ(root != nullptr, c.builds) << c.name;
        EXPECT_TRUE(logged(c.logPart)) << c.name;
        EXPECT_TRUE(logged("bad.json")) << c.name;
    }
    // The unknown kind keeps its subtree, so names below it are still found.
    SetUp();
    // The row is picked by its position, so a case added above the unknown kind shifts this index.
    Node* root = LayoutLoader::createNodeFromString(cases[2].json, "bad.json");
    EXPECT_NE(Helper::seekNodeByName(root, "inner"), nullptr);
}

// The design's layout names end in ".csb"; the JSON file of the same base name is read
// through the search paths, and a missing file is a log line and null.
TEST_F(UiTest, LayoutFilesAreFoundThroughTheSearchPaths) {
    const auto dir = std::filesystem::temp_directory_path() / ("qv-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "view");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader reads it.
    std::ofstream(dir / "view" / "infodialog.json") << kDialog;
    auto& files = FileUtils::shared();
    // FileUtils is one shared object, so paths set here would carry over to later tests unless the
    // old list is put back.
    const auto saved = files.getSearchPaths();
    files.setSearchPaths({(dir / "view").string() + "/"});
    EXPECT_EQ(LayoutLoader::layoutFileName("infodialog.csb"), "infodialog.json");
    Node* root = LayoutLoader::createNode("infodialog.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(Helper::seekNodeByName(root, "closebtn"), nullptr);
    EXPECT_EQ(LayoutLoader::createNode("nosuch.csb"), nullptr);
    // The message names the translated file, not the ".csb" that was asked for.
    EXPECT_TRUE(logged("cannot find \"nosuch.json\""));
    files.setSearchPaths(saved);
    std::filesystem::remove_all(dir);
}

// Both ends of the range are allowed: 64 passes silently, while 65.5 becomes 64 and -3e9 becomes
// 0, each with a message. 1e308 is still a finite double, so the limit must be applied before the
// value is turned into an int.
TEST_F(UiTest, AnOutlineSizeOutOfRangeIsHeldToTheWidthsWeDraw) {
    // "size": 3e9 came from the layout fuzzer: its conversion to int was undefined.
    struct Case {
        // Kept as text because it is pasted into the JSON as written, exponent included.
        const char* size;
        int expected;
        bool complains;
    } cases[] = {
        {"2", 2, false},
        {"64", 64, false},
        {"3e9", 64, true},
        {"-3e9", 0, true},
        {"65.5", 64, true},
        {"1e308", 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string json =
            std::string(R"({"kind": "Text", "name": "t", "outline": {"color": [0, 0, 0, 255], "size": )") + c.size + "}}";
        Node* root = LayoutLoader::createNodeFromString(json, "outline.json");
        ASSERT_NE(root, nullptr);
        // The Text is itself the root here, so a cast is enough and no lookup by name is needed.
        auto* text = dynamic_cast<Text*>(root);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getOutlineSize(), c.expected);
        // Compared both ways: a size within the range must leave no message at all.
        EXPECT_EQ(logged("field \"size\" should be a width from 0 to 64"), c.complains);
        std::lock_guard<std::mutex> lock(logMutex);
        // Without this, the line logged for 3e9 would let the later rows pass even if they logged
        // nothing.
        logLines.clear();
    }
}
