// The result screen and the chat dialog on the hand-advanced clock, with responses handed to
// the screen as the socket would: the banner and rewards by outcome, the winner's light and the
// coin flight, the buttons and the stop flags, the opponent's ready and exit messages, the chat
// picks (phrases from the language's list or the built-in one, emoticon codes) and how each
// side shows them.
#include <fstream>

#include "Classes/controllers/DuelTestSupport.h"
#include "data/LocalizedString.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/ReadyResponse.h"
#include "scenes/ChatDialog.h"
#include "scenes/OnlineResultScene.h"
#include "scenes/PlayerWrapper.h"
#include "scenes/ScreenHooks.h"
#include "GlobalNames.h"
#include "engine/base/EventDispatcher.h"

namespace {

using namespace dueltest;
using Outcome = OnlineResultScene::Outcome;

class OnlineResultSceneTest : public DuelTest {
protected:
    void SetUp() override {
        DuelTest::SetUp();
        // The expected texts below, such as "Rival has left the game.", are the English ones, so
        // they hold only with this language loaded.
        useTexts(2);
        auto* user = qozuser::UserData::shared();
        // The emoticon tests rest on this list: codes such as ":D" in a chat, and the dialog's 24
        // buttons.
        user->loadEmoticons(engine::FileUtils::shared().getValueVectorFromFile(qozuser::UserData::EMOTICON_FILE));
        ScreenRouter::shared().registerScreen(screens::FINDING, [this](engine::Ref*) { return stand("finding"); });
        ScreenRouter::shared().registerScreen(screens::ONLINE_PLAY, [this](engine::Ref*) { return stand("play"); });
    }
    void TearDown() override {
        ScreenRouter::shared().unregisterScreen(screens::FINDING);
        ScreenRouter::shared().unregisterScreen(screens::ONLINE_PLAY);
        DuelTest::TearDown();
    }

    // Puts the duel's result into the shared player data first and only then builds the screen. A
    // test that needs other player data in place, such as opponentLeftAfterEnd, must set it before
    // calling this.
    OnlineResultScene* open(long myChange, long theirChange, int exp = 12, bool stopped = false) {
        auto* user = qozuser::UserData::shared();
        user->me->lastCoinChange = static_cast<int>(myChange);
        user->opponent->lastCoinChange = static_cast<int>(theirChange);
        user->me->lastExpGained = exp;
        user->me->lastFlagA = stopped;
        user->me->lastFlagB = false;
        engine::Scene* scene = OnlineResultScene::createScene();
        // The cast is unchecked: it counts on the screen being the first child of the scene that
        // createScene returns.
        result = static_cast<OnlineResultScene*>(scene->getChildren().front());
        engine::Director::shared().runWithScene(scene);
        tick(2);
        return result;
    }

    // As the socket delivers it: on its thread, then the posted work on the next frame.
    void deliver(msocket::IResponse* response) {
        // The test's own reference is dropped before the tick that runs the posted work. Whatever
        // that work still needs, the screen must have retained or copied by then.
        result->__receiveMsgResponse(response);
        response->release();
        tick();
    }
    // Gives a successful response holding the one reference that deliver() releases. A failed
    // response is made with plain new instead, leaving success as the constructor sets it.
    template <typename R>
    static R* make() {
        auto* r = new R();
        r->success = true;
        return r;
    }
    // Goes through the input dispatcher instead of calling a callback, so the touch has to find
    // its target as a finger would. The point is the node's centre: a 100 by 40 node is touched at
    // (50, 20) of its own space, converted to world space. No frame passes between the two touches
    // or after them, so the caller ticks.
    static void tapNode(engine::Node* node) {
        const engine::Size s = node->getContentSize();
        const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        engine::InputDispatcher::shared().touchBegan(0, p);
        engine::InputDispatcher::shared().touchEnded(0, p);
    }
    engine::Scene* stand(const std::string& name) {
        screensShown.push_back(name);
        return engine::Scene::create();
    }
    // Counts the requests that start with the prefix. rfind with position 0 can match only at the
    // very start, so "1110" counts "1110|5" but not "1103|1110".
    size_t sent(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& r : requests)
            n += r.rfind(prefix, 0) == 0;
        return n;
    }

    // Set by open() and null before it. It is borrowed from the running scene, and a second open()
    // points it to the new screen.
    OnlineResultScene* result = nullptr;
};

// The rows run one after another in the same test, each on a newly opened screen, so whatever
// gathers across screens has to be cleared between them.
TEST_F(OnlineResultSceneTest, OutcomeBannerRewardsAndDecorationFollowTheCoinChanges) {
    struct Case {
        long mine, theirs;
        Outcome outcome;
        const char* banner;
        // The local player's own change as displayed; a gain gets a plus sign, while zero stays a
        // bare "0".
        const char* coins;
        bool light;    // the light and the coin flight
        bool mineLit;  // on the local player's side
        bool share;
    };
    const Case cases[] = {
        {1000, -1000, Outcome::WIN, "win_en.png", "+1,000", true, true, true},  // English groups with commas
        {-1000, 1000, Outcome::LOSE, "lose_en.png", "-1,000", true, false, false},
        {0, 0, Outcome::DRAW, "draw.png", "0", false, false, false},
        // Equal non-zero changes: a draw, but the light goes to the opponent's side.
        {500, 500, Outcome::DRAW, "draw.png", "+500", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        // Without this the win event logged by the first row would still be found in the lose and
        // draw rows, where it must be absent.
        logLines.clear();
        open(c.mine, c.theirs, 0);
        EXPECT_EQ(result->getOutcome(), c.outcome);
        EXPECT_EQ(OnlineResultScene::bannerFrame(c.outcome, 2), std::string(c.banner));
        EXPECT_EQ(result->getCoinValue()->getString(), c.coins);
        EXPECT_EQ(result->getExpValue()->getString(), "+0");
        const bool win = c.outcome == Outcome::WIN, lose = c.outcome == Outcome::LOSE;
        // Both events are checked in each row, so a draw has to log neither of them.
        EXPECT_EQ(logged("Analytics: event cha_finish/win cha_finish 1"), win);
        EXPECT_EQ(logged("Analytics: event cha_finish/lose cha_finish 0"), lose);
        // A tick is a tenth of a second, so with the two in open() this is 2.7 s after the start.
        tick(25);  // the rewards are in; light and coins start
        // An assertion that ends the test, because the lines below use the light's pointer.
        ASSERT_EQ(result->getWinnerLight() != nullptr, c.light);
        if (c.light) {
            // The light hangs under the winner's node, not under the screen. For the row {500,
            // 500} mineLit is false, so the parent must be the right player's node even though the
            // outcome is a draw.
            engine::Node* side = (c.mineLit ? result->getLeftPlayer() : result->getRightPlayer())->playerNode;
            EXPECT_EQ(result->getWinnerLight()->getParent(), side);
            EXPECT_NE(engine::ui::Helper::seekNodeByName(result, "flyingcoin"), nullptr);
        }
        tick(30);
        EXPECT_TRUE(result->getBackButton()->isVisible());
        EXPECT_TRUE(result->getBackButton()->isTouchEnabled());
        // Sharing is offered for a win only: the row with "+500" is a gain too, but a draw, and
        // expects no button.
        EXPECT_EQ(result->getShareButton()->isVisible(), c.share);
    }
    // The draw frames do not follow the naming of the win frames: language 2 has draw.png and
    // language 1 has hoa.png, while a win gives win_en.png and win_vn.png.
    EXPECT_EQ(OnlineResultScene::bannerFrame(Outcome::WIN, 1), std::string("win_vn.png"));
    EXPECT_EQ(OnlineResultScene::bannerFrame(Outcome::DRAW, 1), std::string("hoa.png"));
}

TEST_F(OnlineResultSceneTest, ContinueSendsOneReadyAndTheAcceptedReadyCentresTheOtherWays) {
    open(1000, -1000);
    // Five seconds, enough for the rewards to play out and the buttons to come up; an earlier tap
    // might find nothing to hit.
    tick(50);
    tapNode(result->getContinueButton());
    // The second tap comes before any frame has passed, so the guard against a double request has
    // to take effect within the first tap.
    tapNode(result->getContinueButton());
    tick();
    EXPECT_EQ(sent("1110"), 1u);
    // Compared as a prefix, so fields after the game id are left open.
    EXPECT_EQ(requests.back().rfind("1110|" + std::to_string(GAME), 0), 0u) << requests.back();

    // The server's answer to the player's own ready, told from the opponent's by the user id. The
    // changes below are checked only after it, not after the tap.
    auto* mine = make<msocket::ReadyResponse>();
    mine->userId = ME;
    mine->ready = true;
    deliver(mine);
    tick(10);
    EXPECT_FALSE(result->getContinueButton()->isVisible());
    EXPECT_TRUE(result->getWaitText()->isVisible());
    // The two remaining buttons stand 10 units to either side of the middle: in a view 480 wide
    // that puts their positions at 230 and 250.
    const float middle = engine::Director::shared().getVisibleSize().width * 0.5f;
    EXPECT_FLOAT_EQ(result->getBackButton()->getPositionX(), middle - 10);
    EXPECT_FLOAT_EQ(result->getFindOtherButton()->getPositionX(), middle + 10);

    // The opponent's answer replaces the waiting text in its place, clear of the names.
    auto* theirs = make<msocket::ReadyResponse>();
    theirs->userId = OPPONENT;
    theirs->ready = false;
    deliver(theirs);
    EXPECT_FALSE(result->getWaitText()->isVisible());
    EXPECT_TRUE(result->getStatusText()->isVisible());
    EXPECT_EQ(result->getStatusText()->getString(), "Rival has left the game.");
    EXPECT_FLOAT_EQ(result->getStatusText()->getPositionY(), result->getWaitText()->getPositionY());

    // Both ready: the next duel opens.
    deliver(make<msocket::FindingResponse>());
    // The whole list is compared, so this also shows that neither ready message opened a screen by
    // itself.
    EXPECT_EQ(screensShown, std::vector<std::string>{"play"});
}

TEST_F(OnlineResultSceneTest, ShareHidesTheWaysOnUntilTheCaptureEndsAndAFailureSaysSo) {
    open(1000, -1000);
    tick(50);
    std::string caption;
    // The hook stands in for the real capture, so the test itself decides when and how the capture
    // ends. It refers to a local string and must be reset before this test returns; the checks up
    // to there are EXPECTs, which do not leave early.
    screenhooks::current().shareScreenshot = [&caption](const std::string& text) { caption = text; };
    tapNode(result->getShareButton());
    EXPECT_EQ(caption, "Me just beat Rival in a Quorvanta duel!");
    EXPECT_FALSE(result->getBackButton()->isVisible());
    EXPECT_TRUE(engine::ui::Helper::seekNodeByName(result, "shareinfolo")->isVisible());
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_ERROR);
    tick(2);
    EXPECT_TRUE(result->getBackButton()->isVisible());
    EXPECT_FALSE(engine::ui::Helper::seekNodeByName(result, "shareinfolo")->isVisible());
    EXPECT_NE(engine::ui::Helper::seekNodeByName(result, "contenttxt"), nullptr) << "the information dialog";
    // A capture event after the end changes nothing more.
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_DONE);
    tick();
    EXPECT_TRUE(result->getBackButton()->isVisible());
    screenhooks::reset();
}

TEST_F(OnlineResultSceneTest, StopFlagsBlockRematchAndNewOpponentLeavingOnlyBack) {
    // The last argument sets lastFlagA alone; lastFlagB stays false, so one flag is enough to
    // block.
    open(-1000, 1000, 5, true);
    tick(50);
    tapNode(result->getContinueButton());
    tick(20);
    EXPECT_EQ(sent("1110"), 0u);
    EXPECT_TRUE(result->getBlockedText()->isVisible());
    // The button is disabled by the flags, while the tap on continue is answered with the blocked
    // text and no request.
    EXPECT_FALSE(result->getFindOtherButton()->isEnabled());
    EXPECT_TRUE(screensShown.empty());
    tapNode(result->getBackButton());
    tick(5);
    EXPECT_EQ(sent("1103"), 1u);
    EXPECT_EQ(screensShown, std::vector<std::string>{"home"});
}

TEST_F(OnlineResultSceneTest, FindOtherLeavesTheGameForMatchmakingAndACancelShowsTheOpponentLeft) {
    open(0, 0);
    // Arrives a fraction of a second after opening, while the rewards are still running; the text
    // must appear without waiting for them.
    deliver(make<msocket::CancelResponse>());
    EXPECT_EQ(result->getStatusText()->getString(), "Rival has left the game.");
    tick(50);
    tapNode(result->getFindOtherButton());
    tick(5);
    // Full equality: one request, with the game id as its only field.
    EXPECT_EQ(requests, std::vector<std::string>{"1103|" + std::to_string(GAME)});
    EXPECT_EQ(screensShown, std::vector<std::string>{"finding"});
}

TEST_F(OnlineResultSceneTest, AnOpponentWhoLeftBeforeTheScreenOpenedIsToldAtOnce) {
    // Set before open(), since the screen has to find it there when it starts; the last check
    // shows that the screen clears it.
    qozuser::UserData::shared()->opponentLeftAfterEnd = true;
    open(1000, -1000);
    EXPECT_EQ(result->getStatusText()->getString(), "Rival has left the game.");
    EXPECT_TRUE(result->getStatusText()->isVisible());
    EXPECT_FALSE(qozuser::UserData::shared()->opponentLeftAfterEnd) << "told once";
}

TEST_F(OnlineResultSceneTest, ChatShowsEachSenderOnItsSideAndTheOwnPickIsNotSent) {
    open(1000, -1000);
    struct Case {
        long sender;
        std::string text;
        bool left;
        bool emoticon;
    };
    const Case cases[] = {
        {OPPONENT, ":D", false, true},
        {OPPONENT, "Nice play!", false, false},
        {ME, "<3", true, true},
        // Whatever the other side sends is only shown: quotes, backslashes, separators, length.
        {OPPONENT, std::string("a\"b\\c\x01\x04") + std::string(2000, 'x'), false, false},
    };
    // The rows share one screen on purpose. The second row follows an emoticon from the same
    // sender, so it passes only if the text bubble also hides that emoticon.
    for (const Case& c : cases) {
        // Cut short because the last row's text is 2007 bytes long.
        SCOPED_TRACE(c.text.substr(0, 12));
        auto* chat = make<msocket::ChatResponse>();
        chat->userId = c.sender;
        chat->text = c.text;
        deliver(chat);
        PlayerWrapper* side = c.left ? result->getLeftPlayer() : result->getRightPlayer();
        EXPECT_EQ(side->emoticonSprite->isVisible(), c.emoticon);
        EXPECT_EQ(side->chatBubble->isVisible(), !c.emoticon);
        if (!c.emoticon) {
            // The limit is in bytes, with three more allowed on top; the 2007 bytes of the last
            // row have to be cut to fit.
            EXPECT_LE(side->chatText->getString().size(), PlayerWrapper::CHAT_MAX_BYTES + 3);
        }
    }
    // A failed chat is not shown.
    auto* failed = new msocket::ChatResponse();
    failed->userId = OPPONENT;
    failed->text = "Hello!";
    // Lets the bubble of the last row run out. The assertion after it matters: with a bubble still
    // showing, the check on the failed chat would prove nothing.
    tick(30);
    ASSERT_FALSE(result->getRightPlayer()->chatBubble->isVisible());
    deliver(failed);
    EXPECT_FALSE(result->getRightPlayer()->chatBubble->isVisible());

    // The player's own pick on this screen: shown on the left at once, nothing sent.
    tick(50);
    tapNode(engine::ui::Helper::seekNodeByName(result, "button"));
    tick();
    // The cast gives null both when the dialog did not open and when the name belongs to something
    // other than a button.
    auto* picked = dynamic_cast<engine::ui::Button*>(engine::ui::Helper::seekNodeByName(result, "msg_2"));
    ASSERT_NE(picked, nullptr);
    tapNode(picked);
    tick(2);
    EXPECT_TRUE(result->getLeftPlayer()->chatBubble->isVisible());
    EXPECT_EQ(result->getLeftPlayer()->chatText->getString(), "Good luck!");
    EXPECT_EQ(engine::ui::Helper::seekNodeByName(result, "msg_2"), nullptr) << "the dialog closed";
    EXPECT_TRUE(requests.empty());
}

// Brackets the time a bubble stays: still there 2.0 s after the second message, gone at 2.6 s. A
// timer left over from the first message would hide the second one after about half a second.
TEST_F(OnlineResultSceneTest, ASecondMessageReplacesTheFirstAndGetsItsOwnFullTime) {
    open(0, 0);
    auto say = [this](const std::string& text) {
        auto* chat = make<msocket::ChatResponse>();
        chat->userId = OPPONENT;
        chat->text = text;
        deliver(chat);
    };
    say("Hello!");
    tick(20);
    say("Good luck!");
    tick(20);  // 2.0 s after the second, 4.0 s after the first
    PlayerWrapper* right = result->getRightPlayer();
    EXPECT_TRUE(right->chatBubble->isVisible());
    EXPECT_EQ(right->chatText->getString(), "Good luck!");
    tick(6);
    EXPECT_FALSE(right->chatBubble->isVisible());
}

// The dialog's fast phrases: the language's downloaded list, else the built-in one.
TEST_F(OnlineResultSceneTest, FastPhrasesComeFromTheLanguagesListOrTheBuiltInOne) {
    auto* user = qozuser::UserData::shared();
    // No list for this language is in the writable folder yet, so the first call has to fall back
    // to the built-in phrases.
    user->langId = 7;
    EXPECT_EQ(ChatDialog::fastMessages().front(), "Hello!");
    {
        // The inner block closes the stream, so the file is complete before it is read. The second
        // call must find it although the first one had already fallen back.
        std::ofstream own(writable / "7.plist");
        own << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
               "<string>Xin chào!</string>\n<string>Chúc may mắn!</string>\n</array>\n</plist>\n";
    }
    EXPECT_EQ(ChatDialog::fastMessages(), (std::vector<std::string>{"Xin chào!", "Chúc may mắn!"}));
    open(0, 0);
    ChatDialog* dialog = ChatDialog::create();
    ASSERT_NE(dialog, nullptr);
    dialog->retain();  // to look at it after it closed
    std::vector<std::string> picks;
    dialog->setCallback([&picks](std::string text) { picks.push_back(text); });
    dialog->show(result);
    tick();
    // Ends the test on a wrong count, because the lines below index up to 23.
    ASSERT_EQ(dialog->getEmoticonButtons().size(), 24u);
    EXPECT_EQ(dialog->getMessageList()->getItems().size(), 2u);
    EXPECT_EQ(dialog->getEmoticonButtons()[0]->getName(), ":)");
    // Tags are offset from the index: the button at 23 carries 123.
    EXPECT_EQ(dialog->getEmoticonButtons()[23]->getTag(), 123);
    // One pick per dialog, even when a second tap comes before it has closed.
    tapNode(dialog->getEmoticonButtons()[1]);
    tapNode(dialog->getEmoticonButtons()[2]);
    tick();
    EXPECT_EQ(picks, std::vector<std::string>{":D"});
    // Closing takes the dialog off its parent. The pointer can still be asked only because of the
    // retain above, which the release below balances.
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
}

}  // namespace
