/*
 * Drives buttons, panels and text fields with simulated touches and checks the events, clicks,
 * highlight, text and sizes that result. Most button tests build one with makeButton and attach
 * counters with record, then press, move and release at fixed points and compare what was
 * recorded. The touches go through the shared dispatcher to whatever is in the running scene, so a
 * widget has to be added to the scene before it is tapped. The remaining tests check widgets
 * directly, without any touch.
 */
#include "UiTestSupport.h"

#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextField.h"

using namespace engine;
using namespace engine::ui;
using Type = Widget::TouchEventType;

namespace {

// A 100 × 40 button centred at (100, 100) that records its touch events and clicks.
struct RecordedButton {
    Button* button = nullptr;
    std::vector<Type> events;
    // Filled together with events, so entry i is the highlight state at the moment event i was
    // delivered.
    std::vector<bool> highlightedAtEvent;
    int clicks = 0;
};

// The listeners keep a reference to r, so r must stay in place for as long as they can fire. That
// is why makeButton, which returns its record by value, leaves this call to the test.
void record(RecordedButton& r) {
    r.button->addTouchEventListener([&r](Ref*, Type type) {
        r.events.push_back(type);
        r.highlightedAtEvent.push_back(r.button->isHighlighted());
    });
    r.button->addClickEventListener([&r](Ref*) { ++r.clicks; });
}

RecordedButton makeButton(Node* parent) {
    RecordedButton r;
    r.button = Button::create();
    r.button->setContentSize(Size(100, 40));
    r.button->setPosition(100, 100);
    parent->addChild(r.button);
    return r;
}

}  // namespace

TEST_F(UiTest, TapInsideAButtonIsAClick) {
    RecordedButton r = makeButton(scene);
    record(r);
    // The button covers x 50 to 150 and y 80 to 120, so this point is inside it but away from the
    // centre.
    press(60, 90);
    EXPECT_TRUE(r.button->isHighlighted());
    EXPECT_STREQ(r.button->getShownState(), "pressed");
    release(60, 90);
    EXPECT_EQ(r.events, (std::vector<Type>{Type::BEGAN, Type::ENDED}));
    EXPECT_EQ(r.clicks, 1);
    EXPECT_FALSE(r.button->isHighlighted());
    EXPECT_STREQ(r.button->getShownState(), "normal");
}

// Sliding off the button un-highlights it; releasing there is a cancel, not a click; sliding
// back on highlights it again.
TEST_F(UiTest, MovingOffAButtonCancelsTheClick) {
    RecordedButton r = makeButton(scene);
    record(r);
    press(100, 100);
    move(300, 100);
    move(110, 100);
    move(300, 300);
    release(300, 300);
    EXPECT_EQ(r.events, (std::vector<Type>{Type::BEGAN, Type::MOVED, Type::MOVED, Type::MOVED, Type::CANCELED}));
    // One entry per event: the press is inside (true), x 300 is outside (false), x 110 is back
    // inside (true), and the last move and the release at (300, 300) are outside (false, false).
    EXPECT_EQ(r.highlightedAtEvent, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(r.clicks, 0);
}

TEST_F(UiTest, ButtonsThatCannotBePressedHearNothing) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they
        // reach the parent through the button.
        void (*spoil)(Button*);
    };
    const Case cases[] = {
        {"disabled", [](Button* b) { b->setEnabled(false); }},
        {"touch off", [](Button* b) { b->setTouchEnabled(false); }},
        {"hidden", [](Button* b) { b->setVisible(false); }},
        {"parent hidden", [](Button* b) { b->getParent()->setVisible(false); }},
    };
    for (const auto& c : cases) {
        // Starts each case with a new scene, so that the previous case's button is not also under
        // the tap.
        SetUp();
        Node* holder = Node::create();
        scene->addChild(holder);
        RecordedButton r = makeButton(holder);
        record(r);
        // Applied after the listeners are attached, so the silence comes from the changed state
        // and not from a lack of listeners.
        c.spoil(r.button);
        tap(100, 100);
        EXPECT_TRUE(r.events.empty()) << c.name;
        EXPECT_EQ(r.clicks, 0) << c.name;
    }
}

// A dialog's full-screen background panel takes every touch; the screen's button below it
// hears nothing until the panel goes.
TEST_F(UiTest, TouchEnabledPanelAboveAButtonTakesTheTap) {
    RecordedButton r = makeButton(scene);
    record(r);
    Layout* background = Layout::create();
    background->setContentSize(Size(480, 800));
    background->setTouchEnabled(true);
    int backgroundClicks = 0;
    background->addClickEventListener([&](Ref*) { ++backgroundClicks; });
    // The order value 10 puts the panel above the button, which was added with the default order.
    scene->addChild(background, 10);
    tap(100, 100);
    EXPECT_EQ(backgroundClicks, 1);
    EXPECT_EQ(r.clicks, 0);
    background->removeFromParent();
    tap(100, 100);
    EXPECT_EQ(r.clicks, 1);
}

TEST_F(UiTest, PressZoomAppliesOnlyWithoutAPressedPicture) {
    RecordedButton r = makeButton(scene);
    r.button->setZoomScale(0.2f);
    press(100, 100);
    // The button was created without pictures, so the zoom applies: 1 + 0.2 = 1.2 while pressed,
    // and back to 1 on release.
    EXPECT_FLOAT_EQ(r.button->getPictureZoom(), 1.2f);
    release(100, 100);
    EXPECT_FLOAT_EQ(r.button->getPictureZoom(), 1.f);
    r.button->setZoomScale(0.f);
    press(100, 100);
    EXPECT_FLOAT_EQ(r.button->getPictureZoom(), 1.f);
    release(100, 100);
}

// A click handler may remove the button (a dialog closing itself) without harm.
TEST_F(UiTest, ClickHandlerMayRemoveItsButton) {
    RecordedButton r = makeButton(scene);
    int clicks = 0;
    r.button->addClickEventListener([&](Ref* sender) {
        ++clicks;
        static_cast<Node*>(sender)->removeFromParent();
    });
    // The handler takes the button out of the scene during the first tap, so the test keeps no
    // pointer to it. The second tap at the same point must then find nothing, leaving the count at
    // 1.
    r.button = nullptr;
    tap(100, 100);
    tap(100, 100);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(UiTest, MissingPicturesAreLoggedAndTheLayoutSizeKept) {
    Button* button = Button::create("no_such_picture.png", "no_such_pressed.png");
    button->setContentSize(Size(120, 50));
    // A failed load still stores the file name, but it must not replace the size set above.
    button->loadTextureNormal("still_missing.png");
    EXPECT_TRUE(logged("\"still_missing.png\" not found"));
    EXPECT_EQ(button->getContentSize(), Size(120, 50));
    EXPECT_EQ(button->getNormalFile(), "still_missing.png");
}

TEST_F(UiTest, CloneCopiesStateTitleAndCallbacks) {
    RecordedButton r = makeButton(scene);
    r.button->setName("row");
    r.button->setTitleText("Tiếng Việt");
    r.button->setTitleFontSize(30.f);
    r.button->setZoomScale(0.f);
    // Called before clone(), so the listeners are there to be copied. The copy's listeners refer
    // to the same r, which is why a tap on the copy raises r.clicks.
    record(r);
    auto* copy = static_cast<Button*>(r.button->clone());
    EXPECT_EQ(copy->getName(), "row");
    EXPECT_EQ(copy->getTitleText(), "Tiếng Việt");
    EXPECT_EQ(copy->getTitleFontSize(), 30.f);
    EXPECT_EQ(copy->getZoomScale(), 0.f);
    EXPECT_EQ(copy->getContentSize(), Size(100, 40));
    // Only one title: the copy's own renderers are not copied a second time.
    size_t titles = 0;
    for (Node* child : copy->getChildren())
        if (dynamic_cast<Text*>(child) != nullptr) ++titles;
    EXPECT_EQ(titles, 1u);
    // The original leaves the scene and the copy takes its position, so the click counted below
    // can only come from the copy.
    r.button->removeFromParent();
    copy->setPosition(100, 100);
    scene->addChild(copy);
    tap(100, 100);
    EXPECT_EQ(r.clicks, 1);
}

TEST_F(UiTest, TextFieldTakesTypedTextAfterATapWithinItsLimit) {
    TextField* field = TextField::create("name", "", 20.f);
    field->setContentSize(Size(200, 40));
    field->setPosition(100, 100);
    field->setMaxLength(5);
    scene->addChild(field);
    std::vector<TextField::EventType> events;
    field->addEventListener([&](Ref*, TextField::EventType t) { events.push_back(t); });
    // Text is accepted only while the field is attached, which the tap below brings about.
    field->insertText("ignored while detached");
    EXPECT_EQ(field->getString(), "");
    tap(100, 100);
    EXPECT_TRUE(field->isAttached());
    field->insertText("Việt");
    // "Việt" already uses four of the five characters, so only the "N" fits and "am!" is dropped.
    field->insertText("Nam!");
    // Five characters, not five bytes: the Vietnamese letters are kept whole.
    EXPECT_EQ(field->getString(), "ViệtN");
    EXPECT_EQ(field->getStringLength(), 5);
    field->deleteBackward();
    field->deleteBackward();
    // Two deletions remove "N" and "t". The three escaped bytes are the single letter "ệ", so
    // deleting works on whole characters too.
    EXPECT_EQ(field->getString(), "Vi\xe1\xbb\x87");
    EXPECT_EQ(events.front(), TextField::EventType::ATTACH_WITH_IME);
}

// Resizing a button after it was made keeps its title in the middle; a text without a size of
// its own follows its text, one with a size keeps it.
TEST_F(UiTest, WidgetsRefitWhenResized) {
    Button* button = Button::create();
    button->setTitleText("Chơi ngay");
    button->setContentSize(Size(200, 60));
    // Half of 200 × 60. The title was set before the size, so it has to be moved when the size
    // changes.
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(100, 30));
    Text* free = Text::create("1", "", 20.f);
    const float narrow = free->getContentSize().width;
    free->setString("1 000 000");
    EXPECT_GT(free->getContentSize().width, narrow);
    Text* boxed = Text::create("", "", 20.f);
    // Setting a size explicitly stops the text from resizing itself, so the longer string below
    // leaves it at 50 × 20.
    boxed->setContentSize(Size(50, 20));
    boxed->setString("a much longer text than the box");
    EXPECT_EQ(boxed->getContentSize(), Size(50, 20));
}
