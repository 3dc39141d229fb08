/*
 * Drives real touch events through the shared InputDispatcher and checks the press feedback that
 * TintButton and BWButton add to an ordinary button. Scripts of named steps go to perform, which
 * turns each name into a touch, and the colours are read back after every step. Both flavours run
 * the same scripts, so a step carries one expected colour for each. The remaining tests cover the
 * title's size and scale and a click handler set beforehand.
 */
#include "DialogTestSupport.h"

#include "base/widget/BWButton.h"
#include "base/widget/TintButton.h"
#include "data/AssetHelper.h"

using namespace engine;
using Type = ui::Widget::TouchEventType;

namespace {

struct Step {
    const char* what;  // "press", "move out", "move in", "release"
    Color3B tint;      // whole button (TintButton)
    Color3B title;     // title (BWButton)
};

// All steps use touch 0, so a script is one finger from press to release. (105, 100) is on the
// button and (400, 400) far off it. A name that matches nothing does nothing, so a misspelt step
// sends no touch.
void perform(const char* what) {
    const std::string w = what;
    if (w == "press") InputDispatcher::shared().touchBegan(0, Vec2(100, 100));
    if (w == "move out") InputDispatcher::shared().touchMoved(0, Vec2(400, 400));
    if (w == "move in") InputDispatcher::shared().touchMoved(0, Vec2(105, 100));
    if (w == "release") InputDispatcher::shared().touchEnded(0, Vec2(105, 100));
    if (w == "release out") InputDispatcher::shared().touchEnded(0, Vec2(400, 400));
}

ui::Button* placedButton(Scene* scene) {
    auto* button = ui::Button::create();
    button->setContentSize(Size(120, 50));
    button->setPosition(100, 100);
    button->setTitleText("Chơi");
    // The fraction is there for the title size test, which expects it to be cut off before
    // scaling.
    button->setTitleFontSize(24.7f);
    scene->addChild(button);
    return button;
}

}  // namespace

// Grey (tint) or black (title) while the finger is down over the button, white otherwise.
TEST_F(DialogTest, PressFeedbackFollowsTheFinger) {
    const Color3B G = Color3B::GRAY, W = Color3B::WHITE, B = Color3B::BLACK;
    const std::vector<std::vector<Step>> scripts = {
        {{"press", G, B}, {"release", W, W}},
        {{"press", G, B}, {"move out", W, W}, {"move in", G, B}, {"release", W, W}},
        {{"press", G, B}, {"move out", W, W}, {"release out", W, W}},
    };
    for (bool tint : {true, false}) {
        for (const auto& script : scripts) {
            // Each script gets a new scene and an untouched white button. The framework calls
            // SetUp and TearDown around the test as well, so both must cope with being called
            // repeatedly.
            SetUp();
            ui::Button* button = placedButton(scene);
            if (tint)
                TintButton::initExtra(button);
            else
                BWButton::initExtra(button);
            for (const Step& step : script) {
                perform(step.what);
                if (tint) {
                    EXPECT_EQ(button->getColor(), step.tint) << "tint, after " << step.what;
                    // Each flavour is also checked for what it must leave alone, so one that
                    // coloured both the button and its title would fail.
                    EXPECT_EQ(button->getTitleRenderer()->getColor(), W) << "tint leaves the title";
                } else {
                    EXPECT_EQ(button->getTitleRenderer()->getColor(), step.title) << "title, after " << step.what;
                    EXPECT_EQ(button->getColor(), W) << "title flavour leaves the button";
                }
            }
            TearDown();
        }
    }
}

// The title is rendered at the display scale and scaled back, and keeps that scale whatever
// happens to it between events; the press zoom is off.
TEST_F(DialogTest, FeedbackSetUpSizesTheTitleForTheDisplayScale) {
    // The helper is shared between tests, so its scale is put back at the end. The checks between
    // are EXPECTs, which do not return early.
    const float saved = AssetHelper::shared()->scale;
    AssetHelper::shared()->scale = 2.f;
    ui::Button* button = placedButton(scene);
    button->setZoomScale(0.1f);
    TintButton::initExtra(button);
    EXPECT_EQ(button->getZoomScale(), 0.f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 48.f);  // trunc(24.7) × 2
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScale(), 0.5f);
    // A wrong scale is set on purpose, and the next press has to bring back 0.5.
    button->getTitleRenderer()->setScale(3.f);
    perform("press");
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScale(), 0.5f);
    perform("release");
    AssetHelper::shared()->scale = saved;
}

TEST_F(DialogTest, FeedbackKeepsTheClickHandler) {
    ui::Button* button = placedButton(scene);
    int clicks = 0;
    // Added before initExtra, because the point is that the feedback set-up must not replace a
    // handler already there.
    button->addClickEventListener([&](Ref*) { ++clicks; });
    BWButton::initExtra(button);
    perform("press");
    perform("release");
    EXPECT_EQ(clicks, 1);
}
