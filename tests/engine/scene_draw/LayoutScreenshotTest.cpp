// A small layout file built by the layout loader, drawn offscreen like a screenshot, checked on
// the pixels that show each element in its place.
#include "DrawFixture.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutLoader.h"

using namespace drawtest;

using LayoutScreenshot = DrawTest;

// Points are read from the lower left, and the panel and picture are each checked just inside and
// just outside an edge.
TEST_F(LayoutScreenshot, PanelPictureAndTextLandWhereTheLayoutSays) {
    writeBlocks("blue.png", {{BLUE}}, 20);
    const char* json = R"({
      "kind": "Node", "name": "root", "size": [100, 100],
      "children": [
        {"kind": "Layout", "name": "panel", "size": [60, 40], "position": [10, 10],
         "backgroundColor": [255, 0, 0], "backgroundOpacity": 255},
        {"kind": "ImageView", "name": "picture", "position": [75, 75], "image": {"file": "blue.png"}},
        {"kind": "Text", "name": "title", "position": [30, 80], "text": "Hi", "fontSize": 20, "color": [255, 255, 255]}
      ]})";
    engine::Node* root = engine::ui::LayoutLoader::createNodeFromString(json, "screenshot.json");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByName("picture"), nullptr);
    draw(root);
    EXPECT_EQ(at(12, 12), RED);
    // The panel spans 10 to 69 across (10 + 60) and 10 to 49 up (10 + 40), so this point is just
    // inside its far corner.
    EXPECT_EQ(at(68, 48), RED);
    EXPECT_EQ(at(71, 30), BLACK) << "the panel ends at its size";
    EXPECT_EQ(at(75, 75), BLUE);
    // A 20 px picture centred on 75 covers 65 to 84, so this is inside, and column 64 is the first
    // one outside.
    EXPECT_EQ(at(66, 84), BLUE);
    EXPECT_EQ(at(64, 75), BLACK) << "the picture is centred on its position";
    // Requiring both red and blue counts the white letters but neither the red panel nor the blue
    // picture.
    int ink = 0;
    for (int y = 70; y < 92; ++y)
        for (int x = 15; x < 45; ++x) ink += at(x, y).r > 128 && at(x, y).b > 128;
    EXPECT_GT(ink, 10) << "the title is drawn around its position";
    EXPECT_EQ(at(95, 5), BLACK);
}
