#include "UiTestSupport.h"

#include "engine/image/Texture2D.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/TextBMFont.h"

#include <filesystem>

using namespace engine;
using namespace engine::ui;

namespace {

// Three 200 × 300 pages at the origin.
PageView* threePages(Node* parent, int& turns) {
    auto* view = PageView::create();
    view->setContentSize(Size(200, 300));
    parent->addChild(view);
    for (int i = 0; i < 3; ++i) view->addPage(Layout::create());
    view->addEventListener([&turns](Ref*, PageView::EventType) { ++turns; });
    return view;
}

void drag(float fromX, float toX) {
    UiTest::press(fromX, 150);
    UiTest::move(toX, 150);
    UiTest::release(toX, 150);
}

}  // namespace

TEST_F(UiTest, PageViewTurnsOnlyOnADragPastAQuarterOfItsWidth) {
    int turns = 0;
    PageView* view = threePages(scene, turns);
    drag(150, 110);  // 40 points: not enough
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    drag(150, 60);  // 90 points to the left: next page
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    drag(150, 10);
    drag(150, 10);  // already on the last page
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    drag(20, 180);  // to the right: back one
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(turns, 3);
    view->removePageAtIndex(2);
    view->removePageAtIndex(1);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
}

// With the content's pictures on the search path the widgets draw them: an image view without
// a size takes its picture's, a bar squeezes its picture to the percent, a bitmap-font text
// takes the size of its digits.
TEST_F(UiTest, WidgetsTakeTheirPicturesFromTheSearchPaths) {
    const auto repo = std::filesystem::path(__FILE__).parent_path() / "../../..";
    auto& files = FileUtils::shared();
    const auto saved = files.getSearchPaths();
    files.setSearchPaths({(repo / "content/client/res").string() + "/"});

    ImageView* image = ImageView::create("ic_coin1.png");
    ASSERT_NE(image->getVirtualRenderer(), nullptr);
    EXPECT_GT(image->getContentSize().width, 0.f);
    EXPECT_EQ(image->getContentSize(), image->getVirtualRenderer()->getContentSize());

    LoadingBar* bar = LoadingBar::create("c_bar.png", 25.f);
    bar->setContentSize(Size(200, 20));
    bar->setPercent(50.f);
    Node* fill = nullptr;
    for (Node* child : bar->getChildren())
        if (dynamic_cast<Sprite*>(child) != nullptr) fill = child;
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->getContentSize().width * fill->getScaleX(), 100.f, 1e-3f);

    TextBMFont* score = TextBMFont::create("120", "score.fnt");
    ASSERT_NE(score->getVirtualRenderer(), nullptr);
    EXPECT_GT(score->getContentSize().width, 0.f);

    Button* button = Button::create("btn_cancel.png", "btn_cancel_select.png");
    EXPECT_GT(button->getContentSize().width, 0.f);  // the normal picture's size
    files.setSearchPaths(saved);
}
