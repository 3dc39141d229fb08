#include "DialogTestSupport.h"

#include "base/widget/BaseDialog.h"
#include "base/widget/BusyDialog.h"
#include "base/widget/LoadingDialog.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// A dialog built in code: a full-screen background and a 200 × 100 panel in the middle with a
// title, and a close button at its top right when asked for.
class CodeDialog : public BaseDialog {
public:
    static CodeDialog* create(bool withCloseButton) {
        auto* dialog = new CodeDialog();
        dialog->withClose_ = withCloseButton;
        dialog->init();
        dialog->autorelease();
        return dialog;
    }
    void _initElement() override {
        auto* background = ui::Layout::create();
        background->setContentSize(Size(480, 800));
        background->setTouchEnabled(true);
        addChild(background);
        auto* panel = ui::Layout::create();
        panel->setContentSize(Size(200, 100));
        panel->setPosition(140, 350);
        panel->setTouchEnabled(true);
        background->addChild(panel);
        auto* title = ui::Text::create("title", "", 20);
        title->setName("titletxt");
        panel->addChild(title);
        if (withClose_) {
            auto* close = ui::Button::create();
            close->setName("closebtn");
            close->setContentSize(Size(30, 30));
            close->setPosition(185, 85);
            panel->addChild(close);
        }
        _background = background;
        _panel = panel;
    }

private:
    bool withClose_ = true;
};

}  // namespace

TEST_F(DialogTest, ShowFadesTheBackgroundInAndSpringsThePanelOpen) {
    auto* dialog = CodeDialog::create(true);
    Keep keep_dialog(dialog);
    dialog->show(scene);
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_EQ(dialog->getBackground()->getOpacity(), 0);
    EXPECT_FLOAT_EQ(dialog->getPanel()->getScale(), 0.9f);
    EXPECT_EQ(dialog->getPanel()->getOpacity(), 180);
    frames(2);
    EXPECT_EQ(dialog->getBackground()->getOpacity(), 255);
    frames(1);
    EXPECT_EQ(dialog->getPanel()->getOpacity(), 255);
    frames(2);
    EXPECT_FLOAT_EQ(dialog->getPanel()->getScale(), 1.f);
}

// The callback runs 1.0 s after the call (0.6 s wait and a 0.4 s fade), then the dialog is gone.
TEST_F(DialogTest, AnimatedHideCallsBackAfterOneSecond) {
    auto* dialog = CodeDialog::create(true);
    Keep keep_dialog(dialog);
    dialog->show(scene);
    frames(6);
    int calledAtFrame = -1, frame = 0;
    dialog->setHiddenCallback([&] { calledAtFrame = frame; });
    dialog->_hide(true);
    for (frame = 1; frame <= 12; ++frame) frames(1);
    EXPECT_EQ(calledAtFrame, 10);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(DialogTest, PlainHideCallsBackAndRemovesAtOnce) {
    auto* dialog = CodeDialog::create(true);
    Keep keep_dialog(dialog);
    dialog->show(scene);
    int calls = 0;
    dialog->setHiddenCallback([&] { ++calls; });
    dialog->_hide(false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(DialogTest, CloseButtonAndBackgroundCloseOnlyWhenThereIsACloseButton) {
    struct Case {
        bool withClose;
        float x, y;  // where to tap
        bool closes;
    };
    const Case cases[] = {
        {true, 325, 435, true},    // the close button
        {true, 20, 20, true},      // the background
        {true, 240, 380, false},   // the panel itself
        {false, 20, 20, false},    // background without a close button
    };
    for (const auto& c : cases) {
        SetUp();
        auto* dialog = CodeDialog::create(c.withClose);
        Keep keep_dialog(dialog);
        dialog->show(scene);
        frames(6);
        tap(c.x, c.y);
        EXPECT_EQ(dialog->getParent() == nullptr, c.closes) << c.x << "," << c.y << " close button " << c.withClose;
    }
}

// A dialog kept by its screen can be shown again after closing, and still takes touches.
TEST_F(DialogTest, DialogShownAgainTakesTouchesAgain) {
    auto* dialog = CodeDialog::create(true);
    Keep keep_dialog(dialog);
    dialog->retain();
    dialog->show(scene);
    tap(20, 20);
    ASSERT_EQ(dialog->getParent(), nullptr);
    dialog->show(scene);
    frames(6);
    tap(20, 20);
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
}

namespace {

// A screen button that counts its clicks, at (100, 100).
ui::Button* screenButton(Scene* scene, int& clicks) {
    auto* button = ui::Button::create();
    button->setContentSize(Size(100, 60));
    button->setPosition(100, 100);
    button->addClickEventListener([&clicks](Ref*) { ++clicks; });
    scene->addChild(button);
    return button;
}

}  // namespace

// Shown twice and hidden once: hidden, and the screen takes touches again.
TEST_F(DialogTest, BusyOverlayBlocksTheScreenUntilHidden) {
    int clicks = 0;
    screenButton(scene, clicks);
    BusyDialog::show("Đang kết nối...");
    BusyDialog::show("DIALOG_GEAR_CONNECTING_TITLE");
    EXPECT_TRUE(BusyDialog::shared()->isShown());
    EXPECT_EQ(Director::shared().getNotificationNode(), BusyDialog::shared());
    ASSERT_NE(BusyDialog::shared()->getText(), nullptr);
    EXPECT_EQ(BusyDialog::shared()->getText()->getString(), "DIALOG_GEAR_CONNECTING_TITLE");
    tap(100, 100);
    EXPECT_EQ(clicks, 0);
    BusyDialog::hide();
    EXPECT_FALSE(BusyDialog::shared()->isShown());
    EXPECT_FALSE(BusyDialog::shared()->isVisible());
    EXPECT_EQ(Director::shared().getNotificationNode(), nullptr);
    tap(100, 100);
    EXPECT_EQ(clicks, 1);
    BusyDialog::hide();  // hiding again changes nothing
    tap(100, 100);
    EXPECT_EQ(clicks, 2);
}

TEST_F(DialogTest, LoadingDialogHidesAfterItsEntryHasFinished) {
    auto* dialog = LoadingDialog::create();
    Keep keep_dialog(dialog);
    std::vector<bool> hidden;
    dialog->setHiddenCallback([&](bool animated) { hidden.push_back(animated); });
    dialog->enableAutoHidden(false);
    dialog->show(scene, true);
    frames(3);
    EXPECT_FALSE(dialog->isEntryFinished());
    dialog->hide(true);
    EXPECT_EQ(dialog->getParent(), scene);  // still fading in: it stays for now
    frames(4);                               // the entry ends at 0.7 s
    EXPECT_TRUE(dialog->isEntryFinished());
    EXPECT_EQ(dialog->getParent(), scene);
    frames(5);  // then 0.3 s wait and 0.2 s fade
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(hidden, (std::vector<bool>{true}));
}

TEST_F(DialogTest, LoadingDialogPlainHideReportsNotAnimated) {
    auto* dialog = LoadingDialog::create();
    Keep keep_dialog(dialog);
    std::vector<bool> hidden;
    dialog->setHiddenCallback([&](bool animated) { hidden.push_back(animated); });
    dialog->show(scene, false);
    EXPECT_TRUE(dialog->isEntryFinished());
    dialog->hide(false);
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(hidden, (std::vector<bool>{false}));
}

TEST_F(DialogTest, LoadingDialogDelayShowsItsIconsLate) {
    auto* dialog = LoadingDialog::create();
    Keep keep_dialog(dialog);
    dialog->enableAutoHidden(false);
    dialog->setDelayTime(0.5f);
    dialog->setTitleText("");  // empty: the layout's text stays
    dialog->setTitleText("Đang tải");
    dialog->show(scene, false);
    ASSERT_NE(dialog->getIconGroup(), nullptr);
    auto* background = dynamic_cast<ui::Layout*>(dialog->getBackground());
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(dialog->getIconGroup()->isVisible());
    EXPECT_FALSE(dialog->getText()->isVisible());
    EXPECT_EQ(background->getBackGroundColorOpacity(), 0);
    frames(5);
    EXPECT_TRUE(dialog->getIconGroup()->isVisible());
    EXPECT_TRUE(dialog->getText()->isVisible());
    EXPECT_EQ(background->getBackGroundColorOpacity(), 180);
    EXPECT_EQ(dialog->getText()->getString(), "Đang tải");
}

// With auto-hide on, no answer within the limit hides the dialog and says so once.
TEST_F(DialogTest, LoadingDialogGivesUpAfterTheResponseTimeLimit) {
    auto* dialog = LoadingDialog::create();
    Keep keep_dialog(dialog);
    int noResponse = 0;
    dialog->setNoResponseCallback([&] { ++noResponse; });
    dialog->show(scene, false);
    frames(80, 0.125f);  // exactly the 10 s limit: not yet over it
    EXPECT_EQ(dialog->getParent(), scene);
    frames(1, 0.125f);
    EXPECT_EQ(dialog->getParent(), nullptr);
    frames(20);
    EXPECT_EQ(noResponse, 1);
}
