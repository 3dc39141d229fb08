#include "UiTestSupport.h"

#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"

using namespace engine;
using namespace engine::ui;
using ListEvent = ListView::EventType;
using ScrollEvent = ListView::ScrollEventType;

namespace {

// A 200 × 300 list at the origin with `rows` buttons of 200 × 100 (plus a 10-point margin).
struct Fixture {
    ListView* list = nullptr;
    std::vector<ListEvent> events;
    std::vector<long> selectedAtEvent;
    int bottomEvents = 0;
    std::vector<int> rowClicks;
};

void build(Fixture& f, Node* parent, int rows, bool buttons = true) {
    f.list = ListView::create();
    f.list->setContentSize(Size(200, 300));
    f.list->setItemsMargin(10);
    f.list->setClippingEnabled(true);
    parent->addChild(f.list);
    f.rowClicks.assign(static_cast<size_t>(rows), 0);
    for (int i = 0; i < rows; ++i) {
        Widget* row = buttons ? static_cast<Widget*>(Button::create()) : static_cast<Widget*>(Layout::create());
        row->setContentSize(Size(200, 100));
        if (buttons) row->addClickEventListener([&f, i](Ref*) { ++f.rowClicks[static_cast<size_t>(i)]; });
        f.list->pushBackCustomItem(row);
    }
    f.list->addEventListener([&f](Ref*, ListEvent e) {
        f.events.push_back(e);
        f.selectedAtEvent.push_back(f.list->getCurSelectedIndex());
    });
    f.list->addScrollEventListener([&f](Ref*, ScrollEvent e) {
        if (e == ScrollEvent::SCROLL_TO_BOTTOM) ++f.bottomEvents;
    });
}

}  // namespace

TEST_F(UiTest, ListStacksItsRowsFromTheTop) {
    Fixture f;
    build(f, scene, 3);
    // Row 0 spans y 200..300 in the list, row 1 90..190, row 2 -20..80 (partly below the edge).
    for (int i = 0; i < 3; ++i) {
        const Rect box = f.list->getItem(i)->getBoundingBox();
        const Vec2 top = f.list->convertToNodeSpace(f.list->getInnerContainer()->convertToWorldSpace(Vec2(0, box.getMaxY())));
        EXPECT_NEAR(top.y, 300.f - 110.f * i, 1e-3f) << "row " << i;
    }
    EXPECT_NEAR(f.list->getMaxScrollOffset(), 20.f, 1e-3f);
}

// Both kinds of rows: buttons (which take the touch themselves) and plain panels.
TEST_F(UiTest, TapOnARowStartsAndEndsASelection) {
    for (bool buttons : {true, false}) {
        SetUp();
        Fixture f;
        build(f, scene, 3, buttons);
        tap(100, 140);  // row 1
        EXPECT_EQ(f.events, (std::vector<ListEvent>{ListEvent::ON_SELECTED_ITEM_START, ListEvent::ON_SELECTED_ITEM_END}))
            << (buttons ? "buttons" : "panels");
        EXPECT_EQ(f.selectedAtEvent, (std::vector<long>{1, 1}));
        if (buttons) {
            EXPECT_EQ(f.rowClicks[1], 1);
        }
    }
}

// A drag scrolls the list instead of selecting, and the row's button does not click.
TEST_F(UiTest, DragScrollsWithoutSelecting) {
    Fixture f;
    build(f, scene, 6);
    press(100, 250);
    move(100, 255);  // under the threshold: still a press
    move(100, 300);
    move(100, 350);
    release(100, 350);
    EXPECT_EQ(f.events, (std::vector<ListEvent>{ListEvent::ON_SELECTED_ITEM_START}));
    EXPECT_EQ(f.rowClicks[0], 0);
    // The first 5 points were taken by the threshold; the rest moved the rows.
    EXPECT_NEAR(f.list->getScrollOffset(), 95.f, 1e-3f);
}

TEST_F(UiTest, ReachingTheBottomIsReportedOncePerArrival) {
    Fixture f;
    build(f, scene, 6);  // 650 points of rows in a 300-point view
    const float max = f.list->getMaxScrollOffset();
    EXPECT_NEAR(max, 350.f, 1e-3f);
    f.list->scrollBy(200);
    EXPECT_EQ(f.bottomEvents, 0);
    f.list->scrollBy(500);
    EXPECT_EQ(f.bottomEvents, 1);
    EXPECT_NEAR(f.list->getScrollOffset(), max, 1e-3f);
    f.list->scrollBy(50);  // already there
    EXPECT_EQ(f.bottomEvents, 1);
    f.list->scrollBy(-100);
    f.list->scrollBy(100);
    EXPECT_EQ(f.bottomEvents, 2);
}

// Rows appended later (the invitation list's next page) extend the scroll range.
TEST_F(UiTest, AppendingRowsExtendsTheScrollRange) {
    Fixture f;
    build(f, scene, 3);
    f.list->jumpToBottom();
    for (int i = 0; i < 2; ++i) {
        auto* row = Layout::create();
        row->setContentSize(Size(200, 100));
        f.list->pushBackCustomItem(row);
    }
    EXPECT_NEAR(f.list->getMaxScrollOffset(), 240.f, 1e-3f);
    EXPECT_NEAR(f.list->getScrollOffset(), 20.f, 1e-3f);
}

TEST_F(UiTest, BouncePullsPastTheEndAndSpringsBack) {
    Fixture f;
    build(f, scene, 6);
    f.list->setBounceEnabled(true);
    press(100, 250);
    move(100, 200);
    move(100, 100);  // pulling the first row down, past the top
    EXPECT_LT(f.list->getScrollOffset(), 0.f);
    release(100, 100);
    EXPECT_EQ(f.list->getScrollOffset(), 0.f);
}

// A clipping list hides the rows scrolled out of it; a tap there must not select them.
TEST_F(UiTest, RowsOutsideAClippingListCannotBeTapped) {
    Fixture f;
    build(f, scene, 6);
    tap(100, 320);  // just above the list, where row 0 would be if it were not clipped
    EXPECT_TRUE(f.events.empty());
    f.list->scrollBy(100);  // row 0 now reaches above the top edge
    tap(100, 310);
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.rowClicks[0], 0);
}

TEST_F(UiTest, DefaultItemsAreCopiesOfTheModel) {
    Fixture f;
    build(f, scene, 0);
    auto* model = Layout::create();
    model->setContentSize(Size(200, 60));
    auto* label = Text::create();
    label->setName("text");
    model->addChild(label);
    f.list->setItemModel(model);
    f.list->pushBackDefaultItem();
    f.list->pushBackDefaultItem();
    ASSERT_EQ(f.list->getItems().size(), 2u);
    EXPECT_NE(f.list->getItem(0), f.list->getItem(1));
    auto* text0 = dynamic_cast<Text*>(f.list->getItem(0)->getChildByName("text"));
    auto* text1 = dynamic_cast<Text*>(f.list->getItem(1)->getChildByName("text"));
    ASSERT_NE(text0, nullptr);
    ASSERT_NE(text1, nullptr);
    text0->setString("English");
    EXPECT_EQ(text1->getString(), "");
    EXPECT_EQ(f.list->getItem(1)->getContentSize(), Size(200, 60));
}
