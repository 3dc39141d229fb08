// The duel screen driven by taps on the headless backend: what a tap does in each phase of a
// question, the question clock, the closing display's looks, and the fit of long texts at the
// 338 × 600 window in both languages (with screenshots when QV_SCREENSHOT_DIR is set).
#include <cmath>
#include <cstdlib>

#include "Classes/controllers/DuelTestSupport.h"
#include "data/LocalizedString.h"
#include "engine/image/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/image/Texture2D.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "scenes/AnswerButton.h"
#include "scenes/PlayerWrapper.h"

namespace {

using namespace dueltest;
using State = OnlineController::GameState;

// Builds a server question message. With `right` left at -1 the message only asks a question; with
// 0 or more it also carries a result for both players. Both get 10 points whatever they chose, so
// the points say nothing about who was right. The caller owns the returned object, and deliver()
// releases it.
msocket::QuestionResponse* question(int number, const std::string& text, std::vector<std::string> answers,
                                    int right = -1, int myChoice = -1, int theirChoice = -1) {
    auto* r = new msocket::QuestionResponse();
    r->success = true;
    r->questionNumber = number;
    r->content = text;
    r->answers = std::move(answers);
    if (right >= 0) {
        r->resultCount = 2;
        r->rightAnswer = right;
        r->userIdA = ME;
        r->choiceA = myChoice;
        r->pointsA = 10;
        r->userIdB = OPPONENT;
        r->choiceB = theirChoice;
        r->pointsB = 10;
    }
    return r;
}

// Puts a fresh duel on the screen for each test. The tests feed it server messages through
// deliver() and move time with tick(), where one tick is 0.1 s.
class OnlinePlaySceneTest : public DuelTest {
protected:
    void SetUp() override {
        DuelTest::SetUp();
        useTexts(2);
        duel = ChanllengeController::create();
        show(duel);
        tick(17);
    }

    // Hands the message straight to the controller, with no socket involved, then drops the
    // reference that `new` gave. The response must not be used after this call.
    void deliver(msocket::IResponse* response) {
        duel->__receiveMsgResponse(response);
        response->release();
    }

    void ask(int number = 1) {
        deliver(question(number, "Which one?", {"one", "two", "three", "four"}));
    }

    // Sends a press and a release at the node's centre through the input dispatcher instead of
    // calling the button's handler, so a locked button gets the chance to ignore the tap. The
    // centre is computed in the node's own coordinates and must be converted, as touches are given
    // in world space.
    static void tapNode(engine::Node* node) {
        const engine::Size s = node->getContentSize();
        const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        engine::InputDispatcher::shared().touchBegan(0, p);
        engine::InputDispatcher::shared().touchEnded(0, p);
    }
    engine::ui::Button* button(int i) const { return play->getAnswerButtons()[i]->getButton(); }

    // Counts the recorded requests that begin with "62|". Searching backwards from position 0 can
    // match only at the start, so a "62|" further inside another request is not counted.
    size_t answersSent() const {
        size_t n = 0;
        for (const auto& r : requests)
            if (r.rfind("62|", 0) == 0) ++n;
        return n;
    }

    // Replaced by a second controller in the fit test; the helpers read this member on each call
    // and so follow the change.
    ChanllengeController* duel = nullptr;
};

TEST_F(OnlinePlaySceneTest, TapsCountOnlyWhileTheAnswersAreOpenAndOnlyOnce) {
    ask();
    // The answers open 15 ticks after the question arrives, so 8 ticks fall inside the appearing
    // phase and the 10 more below, 18 in all, fall after it.
    tick(8);
    ASSERT_EQ(duel->getHandledState(), State::SHOWING_QUESTION);
    tapNode(button(1));
    EXPECT_EQ(answersSent(), 0u) << "the answers are closed while the question appears";

    tick(10);
    ASSERT_EQ(duel->getHandledState(), State::ANSWERING);
    tapNode(button(1));
    // The last field is the index of the tapped button.
    EXPECT_EQ(requests.back(), "62|77,2,1");
    tick();
    tapNode(button(1));
    tapNode(button(3));
    EXPECT_EQ(answersSent(), 1u) << "a second tap and a tap on another answer send nothing";
    EXPECT_EQ(button(1)->getOpacity(), 255) << "the chosen answer keeps its look";
    tick(2);
    EXPECT_LT(button(3)->getOpacity(), 255) << "the others are locked";
}

TEST_F(OnlinePlaySceneTest, TheClockLocksTheAnswersAtZeroAndSpinsOnlyOnTheLastSeconds) {
    ask();
    // The wait must end exactly on the opening tick, because the second counts below are measured
    // from it.
    ASSERT_EQ(ticksUntil([&] { return duel->getHandledState() == State::ANSWERING; }), 15);
    auto* label = play->getTimerLabel();
    // 6.3 s later: six ticks of the clock, no turn yet.
    tick(63);
    EXPECT_EQ(play->getRemainingTime(), 4);
    EXPECT_EQ(label->getString(), "4");
    EXPECT_FLOAT_EQ(label->getRotation(), 0);
    EXPECT_TRUE(play->isClockRunning());
    // The ticks that leave 3, 2, 1 and 0 each turn the label once.
    tick(40);
    // 10.3 s have now passed since the answers opened. The clock began at 10, and the extra 0.3 s
    // keeps both readings away from the moment a second changes.
    EXPECT_EQ(play->getRemainingTime(), 0);
    EXPECT_EQ(label->getString(), "0");
    // The turns add up instead of starting again from 0, so four of them leave 1440 degrees.
    EXPECT_FLOAT_EQ(label->getRotation(), 4 * 360);
    EXPECT_FALSE(play->isClockRunning());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(button(i)->isTouchEnabled()) << i;
    tapNode(button(0));
    EXPECT_EQ(answersSent(), 0u) << "a tap after the clock ran out sends nothing";
    EXPECT_EQ(duel->getGameState(), State::IDLE) << "the server's next message moves the duel on";
    // Five more seconds must not take the stopped clock below zero.
    tick(50);
    EXPECT_EQ(play->getRemainingTime(), 0);
}

// The closing display's looks for the combinations of both players' choices.
struct ClosingCase {
    const char* name;
    // Button indexes from 0 to 3; -1 means that the player gave no answer.
    int right, mine, theirs;
    std::vector<bool> visibleAfter1_5s;  // the four buttons 1.5 s into the display
    const char* mineMark;                 // frame of the local player's mark, or null
};

class OnlinePlayClosingTest : public OnlinePlaySceneTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(OnlinePlayClosingTest, ShowsTheRightAnswerAndBothChoices) {
    const ClosingCase& c = GetParam();
    ask();
    ASSERT_GE(ticksUntil([&] { return duel->getHandledState() == State::ANSWERING; }), 0);
    // One message both closes question 1 and brings question 2: the choices belong to the old
    // question, the text and answers to the new one.
    deliver(question(2, "Next?", {"n1", "n2", "n3", "n4"}, c.right, c.mine, c.theirs));
    tick();
    ASSERT_EQ(duel->getHandledState(), State::OVER_QUESTION_WITH_ANSWERED);
    tick(15);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(button(i)->isVisible(), c.visibleAfter1_5s[i]) << "button " << i;
    // With -1 there is no button to look at, and the index would fall outside the list.
    if (c.mine >= 0) {
        // The mark's own flag is checked, not whether it can be seen: in BothWrongOnOneButton the
        // mark sits on button 3, which is already hidden by now.
        EXPECT_TRUE(play->getAnswerButtons()[c.mine]->getMyMark()->isVisible());
    }
    if (c.theirs >= 0 && c.theirs != c.mine) {
        EXPECT_TRUE(play->getAnswerButtons()[c.theirs]->getOpponentMark()->isVisible());
    }
    EXPECT_TRUE(play->getLeftPlayer()->answeredIcon->isVisible());
    // The 10 comes from the message, so it is expected even in NoAnswerFromEither.
    EXPECT_EQ(play->getLeftPlayer()->pointLabel->getString(), "10");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, OnlinePlayClosingTest,
    ::testing::Values(ClosingCase{"BothRight", 2, 2, 2, {false, false, true, false}, "ic_dung.png"},
                      ClosingCase{"BothWrongOnOneButton", 0, 3, 3, {true, false, false, false}, "ic_sai.png"},
                      ClosingCase{"OneRightOneWrong", 1, 1, 2, {false, true, false, false}, "ic_dung.png"},
                      ClosingCase{"NoAnswerFromEither", 3, -1, -1, {false, false, false, true}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Long texts in the window's size: three lines of question and two lines per answer fit their
// areas in both languages.
struct FitCase {
    // Used in the test's name and in the screenshot's file name.
    const char* name;
    int langId;
    const char* question;
    const char* answer;
};

class OnlinePlayFitTest : public OnlinePlaySceneTest, public ::testing::WithParamInterface<FitCase> {};

// A text without a texture counts as height 0, which fails the minimum-height checks instead of
// slipping through the maximum ones.
float renderedHeight(engine::ui::Text* text) {
    engine::Texture2D* texture = text->getVirtualRenderer()->getTexture();
    return texture ? texture->getContentSize().height : 0;
}

TEST_P(OnlinePlayFitTest, LongTextsFitAt338x600) {
    const FitCase& c = GetParam();
    // SetUp has already shown a screen in language 2, so the cached strings are dropped before the
    // new screen asks for its texts.
    qozuser::UserData::shared()->langId = c.langId;
    PurgeLocalizedStringCache();
    engine::Director::shared().setFrameSize(engine::Size(338, 600));
    // With the height fixed, 800 units map to 600 pixels, a scale of 0.75, so the 338 pixels of
    // width hold only about 451 units instead of 480.
    engine::Director::shared().setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    // A fresh screen in the window's size.
    duel = ChanllengeController::create();
    show(duel);
    tick(17);
    // The third answer is short on purpose of contrast, and the loop below leaves it out because
    // it cannot fill two lines.
    deliver(question(7, c.question, {c.answer, c.answer, "B", c.answer}));
    ASSERT_GE(ticksUntil([&] { return duel->getHandledState() == State::ANSWERING; }), 0);
    deliver(new msocket::AnswerResponse());
    tick(5);
    auto* q = play->getQuestionText();
    const float lineHeight = engine::TextRenderer::lineHeight(q->getVirtualRenderer()->getFontFile(), q->getFontSize());
    // The lower bound proves that the text really wrapped, as a single line would meet the upper
    // bound trivially. The 1 allows for rounding.
    EXPECT_GE(renderedHeight(q), 3 * lineHeight - 1) << "the question takes three lines";
    EXPECT_LE(renderedHeight(q), q->getTextAreaSize().height) << "and fits its area";
    for (int i : {0, 1, 3}) {
        engine::ui::Text* title = button(i)->getTitleRenderer();
        // At the size it is drawn: a long answer may be drawn smaller to fit its two lines.
        const float answerLine = engine::TextRenderer::lineHeight(title->getVirtualRenderer()->getFontFile(),
                                                                  title->getVirtualRenderer()->getFontSize());
        EXPECT_GE(renderedHeight(title), 2 * answerLine - 1) << i;
        EXPECT_LE(renderedHeight(title), title->getTextAreaSize().height) << i;
    }
    EXPECT_EQ(play->getTitleText()->getString(), c.langId == 1 ? "Câu hỏi 7" : "Question 7");
    // Without the variable no picture is written and the checks above stand alone.
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR")) {
        engine::Image shot;
        engine::utils::renderFrame(shot);
        EXPECT_TRUE(shot.saveToFile(std::string(dir) + "/onlineplay-" + c.name + ".png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OnlinePlayFitTest,
    ::testing::Values(
        FitCase{"English", 2,
                "Which river flows through the most countries on its way from the Black Forest to the Black Sea?",
                "The Danube, through ten countries in all"},
        FitCase{"Vietnamese", 1,
                "Con sông nào chảy qua nhiều quốc gia nhất trên đường từ Rừng Đen đến Biển Đen?",
                "Sông Đa-nuýp, qua mười quốc gia"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
