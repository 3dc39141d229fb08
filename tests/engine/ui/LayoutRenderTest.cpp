#include "UiTestSupport.h"

#include "engine/image/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A blue 100 × 100 panel; a clipping window at (20, 20) of 40 × 40 holding a red panel twice
// its size; a half-transparent green strip across the top.
const char* kLayout = R"({
  "kind": "Node", "name": "root", "size": [100, 100],
  "children": [
    {"kind": "Layout", "name": "bg", "size": [100, 100], "backgroundColor": [0, 0, 255]},
    {"kind": "Layout", "name": "window", "position": [20, 20], "size": [40, 40], "clipping": true,
     "children": [{"kind": "Layout", "name": "red", "size": [80, 80], "backgroundColor": [255, 0, 0]}]},
    {"kind": "Layout", "name": "strip", "position": [0, 80], "size": [100, 20],
     "backgroundColor": [0, 255, 0], "backgroundOpacity": 128}
  ]
})";

// The colour at a point given in layout coordinates (y up).
Color4B at(const Image& image, int x, int y) {
    const uint8_t* p = image.pixelAt(x, image.getHeight() - 1 - y);
    return Color4B(p[0], p[1], p[2], p[3]);
}

}  // namespace

TEST_F(UiTest, PanelsDrawTheirColoursClippedToTheirWindow) {
    Node* root = LayoutLoader::createNodeFromString(kLayout, "render.json");
    ASSERT_NE(root, nullptr);
    Image image;
    utils::renderNode(root, image, 100, 100, 1.f, Color4B(0, 0, 0, 255));
    ASSERT_EQ(image.getWidth(), 100);
    EXPECT_EQ(at(image, 10, 10), Color4B(0, 0, 255, 255));  // background
    EXPECT_EQ(at(image, 30, 30), Color4B(255, 0, 0, 255));  // red inside the window
    EXPECT_EQ(at(image, 70, 70), Color4B(0, 0, 255, 255));  // red clipped away outside it
    const Color4B mixed = at(image, 50, 90);                // green over blue at half opacity
    EXPECT_NEAR(mixed.g, 128, 3);
    EXPECT_NEAR(mixed.b, 127, 3);
    // Hiding a panel removes it from the picture; fading the window fades its children.
    Helper::find<Node>(root, "strip")->setVisible(false);
    Helper::find<Node>(root, "window")->setOpacity(0);
    utils::renderNode(root, image, 100, 100, 1.f, Color4B(0, 0, 0, 255));
    EXPECT_EQ(at(image, 50, 90), Color4B(0, 0, 255, 255));
    EXPECT_EQ(at(image, 30, 30), Color4B(0, 0, 255, 255));
}
