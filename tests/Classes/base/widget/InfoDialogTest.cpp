/*
 * Opens the info dialog on the running test scene and closes it by its confirm button, its close
 * button and a tap on the background, then checks that it left the scene and whether its callback
 * ran. Further tests compare the short and long layouts and create the dialog with no layout to
 * load. Each dialog is held by a Keep, because hiding detaches it from its parent and the checks
 * still read it afterwards.
 */
#include "DialogTestSupport.h"

#include "base/widget/InfoDialog.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using namespace engine;

TEST_F(DialogTest, InfoDialogConfirmRunsItsCallbackOnceAndTheOthersDoNot) {
    for (const std::string how : {"confirm", "close", "background"}) {
        // Resets the director and input and runs a fresh scene for each way of closing, so no
        // dialog or touch carries over.
        SetUp();
        InfoDialog* dialog = InfoDialog::create(false);
        Keep keep_dialog(dialog);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->getConfirmButton(), nullptr) << "content layout lacks confirmbtn";
        ASSERT_NE(dialog->getCloseButton(), nullptr) << "content layout lacks closebtn";
        int calls = 0;
        dialog->setHiddenCallback([&] { ++calls; });
        dialog->setContent("Bạn đã nhận 500 xu");
        dialog->setConfirmTitle("OK");
        dialog->show(scene);
        frames(6);
        if (how == "confirm") tapNode(dialog->getConfirmButton());
        if (how == "close") tapNode(dialog->getCloseButton());
        if (how == "background") tap(5, 5);
        EXPECT_EQ(dialog->getParent(), nullptr) << how;
        EXPECT_EQ(calls, how == "confirm" ? 1 : 0) << how;
    }
}

TEST_F(DialogTest, InfoDialogUsesTheLocalizedTitleAndTheLongLayoutWhenAsked) {
    InfoDialog* shortDialog = InfoDialog::create(false);
    Keep keep_shortDialog(shortDialog);
    InfoDialog* longDialog = InfoDialog::create(true);
    Keep keep_longDialog(longDialog);
    ASSERT_NE(shortDialog->getTitle(), nullptr);
    EXPECT_EQ(shortDialog->getTitle()->getString(), "INFOMATION_LABEL_TITLE_DIALOG");
    EXPECT_GT(longDialog->getPanel()->getContentSize().height, shortDialog->getPanel()->getContentSize().height);
    shortDialog->setContent("Xin chào");
    EXPECT_EQ(shortDialog->getContentText()->getString(), "Xin chào");
}

// Without its layout a dialog says so and does not crash; it just has nothing to show.
TEST_F(DialogTest, DialogWithoutItsLayoutIsReportedNotFatal) {
    // Must come before create(), which looks the layout up: the temporary folder holds no
    // infodialog.json.
    FileUtils::shared().setSearchPaths({writable.string() + "/"});
    InfoDialog* dialog = InfoDialog::create(false);
    Keep keep_dialog(dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(logged("cannot find \"infodialog.json\""));
    dialog->setContent("x");
    dialog->show(scene);
    dialog->_hide(true);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

