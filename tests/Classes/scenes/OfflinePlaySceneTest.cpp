// Offline practice on the headless backend against the real server: from the home screen's
// practice button through the fee dialog, a whole 90-second game played by taps, the result
// dialog with the high score, the paid replay the server must take the fee for, the pause when
// the game goes to the background, giving up, and practice refused without a question database.
// Screenshots of every screen and dialog in English and Vietnamese go to the build's screens/.
#include <string>
#include <vector>

#include "OfflineTestSupport.h"
#include "support/TestFiles.h"
#include "GlobalNames.h"
#include "base/widget/InfoDialog.h"
#include "controllers/IController.h"
#include "controllers/PracticeController.h"
#include "data/DataBaseHelper.h"
#include "data/LevelHelper.h"
#include "data/QuestionData.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Scheduler.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/IRequest.h"
#include "msocket/SocketController.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "scenes/BaseScene.h"
#include "scenes/ScreenHooks.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/PracticeFeeDialog.h"
#include "scenes/ResultDialog.h"
#include "scenes/SplashScene.h"

namespace {

using namespace offlinetest;
using OfflinePlayTest = OfflineScreenTest;

// The whole game in both languages: the fee is the server's, the first five milestones fill in
// place, a time-out leaves the grade alone, the game clock ends the game at 00:00 with a full
// bar, and the result keeps the first score as the high score.
class PracticeInLanguage : public OfflinePlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(PracticeInLanguage, FromTheHomeScreenThroughAWholeGameToTheResultAndBack) {
    const int language = GetParam();
    const std::string suffix = language == 1 ? "_vn" : "_en";
    reachHome(language);
    const long before = coins();
    const long fee = qozuser::UserData::shared()->practiceFee;
    ASSERT_GT(fee, 0);

    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
    auto* feeText = dynamic_cast<engine::ui::Text*>(engine::automation::screen::find("targetmissiontxt"));
    ASSERT_NE(feeText, nullptr);
    EXPECT_EQ(feeText->getString(), std::to_string(fee));
    advance(1);
    screenshot("practicefee" + suffix);
    ASSERT_TRUE(driver.tap("acceptbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Practice")) << driver.failure();
    // The balance moves only by the server's word.
    ASSERT_TRUE(waitForServer([&] { return coins() == before - fee; })) << "the fee taken";

    Scene* screen = play();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "01:30");
    EXPECT_FLOAT_EQ(screen->getGameTimeBar()->getPercent(), 0.f);

    ASSERT_TRUE(waitForQuestion()) << driver.failure();
    advance(0.5f);
    screenshot("offlineplay_question" + suffix);
    ASSERT_TRUE(answer(true)) << driver.failure();
    advance(0.6f);
    screenshot("offlineplay_right" + suffix);
    ASSERT_TRUE(answer(false)) << driver.failure();
    advance(0.7f);
    screenshot("offlineplay_wrong" + suffix);
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 1);
    EXPECT_EQ(milestoneFrame(0), global::PICTURE_QUESTION_DONE);
    EXPECT_EQ(milestoneFrame(1), global::PICTURE_QUESTION_FAILED);
    EXPECT_EQ(milestoneFrame(2), global::PICTURE_QUESTION_OPEN);

    // The third question runs out: the grade stays where the two answers left it.
    ASSERT_TRUE(waitForQuestion()) << driver.failure();
    const int expBefore = helper::LevelHelper::shared()->getExp();
    ASSERT_TRUE(driver.waitUntil(
        "the time-out", [] { return play()->getGameState() == Scene::TIMEED_OUT; }, 12))
        << driver.failure();
    EXPECT_EQ(screen->getAnswerClockLabel()->getString(), "0");
    EXPECT_EQ(helper::LevelHelper::shared()->getExp(), expBefore);
    advance(1);
    EXPECT_EQ(milestoneFrame(2), global::PICTURE_QUESTION_FAILED);

    ASSERT_TRUE(playToTheEnd()) << driver.failure();
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "00:00");
    EXPECT_FLOAT_EQ(screen->getGameTimeBar()->getPercent(), 100.f);
    const int score = qozuser::UserData::shared()->offlineScore;
    EXPECT_GT(score, 3);
    // More than five questions: the strip scrolled and still ends with the newest result.
    EXPECT_EQ(milestoneFrame(4), global::PICTURE_QUESTION_DONE);
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_HIGHSCORE.key), score);
    EXPECT_TRUE(driver.waitShown("sharebtn")) << driver.failure();
    advance(1);
    screenshot("offlineresult" + suffix);

    ASSERT_TRUE(driver.tap("backbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_EQ(coins(), before - fee);
}

INSTANTIATE_TEST_SUITE_P(EnglishAndVietnamese, PracticeInLanguage, ::testing::Values(2, 1));

// The game clock is one clock for the whole game, whatever the number of questions: answered
// right as soon as the answers take taps, many questions re-arm the question's clocks, and the
// game still ends 90 s of game time after its clock started (one frame of slack).
TEST_F(OfflinePlayTest, AGameOfManyQuestionsEndsNinetySecondsAfterItsClockStarted) {
    // The analytics names as they stand for the practice screen and its finished game.
    std::vector<std::string> screens;
    std::vector<std::string> events;
    screenhooks::current().logScreen = [&screens](const std::string& name) { screens.push_back(name); };
    screenhooks::current().logEvent = [&events](const std::string& category, const std::string& action,
                                                const std::string& label, long value) {
        events.push_back(category + "|" + action + "|" + label + "|" + std::to_string(value));
    };
    reachHome(2);
    startPractice();
    ASSERT_TRUE(waitForQuestion()) << driver.failure();
    Scene* screen = play();
    ASSERT_NE(screen, nullptr);
    const int total = screen->getController()->totalTime;
    ASSERT_EQ(total, 90);
    engine::Scheduler* scheduler = engine::Director::shared().getScheduler();
    // The clock started with the first question's answers; the frames since then are counted.
    ASSERT_TRUE(scheduler->isScheduled("OfflinePlayScene::__totalTimeTick", screen));
    double played = 0;
    int questions = 1;
    int answeredNumber = 0;
    for (int frame = 0; frame < 200 * 30 && screen->getGameState() != Scene::GAME_OVER &&
                        screen->getGameState() != Scene::GAME_OVERED;
         ++frame) {
        const int number = screen->getQuestionNumber();
        if (screen->getGameState() == Scene::COMPLETE_SHOW_QUESTION && number != answeredNumber &&
            engine::automation::screen::isTouchable(answerButton(true))) {
            answeredNumber = number;
            questions = number;
            engine::automation::screen::tapCentre(answerButton(true));
        }
        advance(FRAME);
        played += FRAME;
    }
    EXPECT_GE(questions, 15) << "a game of many questions";
    EXPECT_NEAR(played, total, FRAME + 1e-3) << questions << " questions";
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "00:00");
    ASSERT_TRUE(driver.waitShown("backbtn", 10)) << driver.failure();
    EXPECT_EQ(screens, (std::vector<std::string>{"Home", "Practive"}));
    const std::string score = std::to_string(qozuser::UserData::shared()->offlineScore);
    EXPECT_EQ(events, std::vector<std::string>{"pra_finish||" + score + "|" + score});
}

// The replay is paid for by the server: with the coins it starts a fresh game; when the server
// refuses, the game stays over, the notice shows and the balance is the server's.
TEST_F(OfflinePlayTest, TheReplayStartsOnlyWhenTheServerTakesTheFee) {
    reachHome(2);
    startPractice();
    ASSERT_TRUE(answer(true)) << driver.failure();
    ASSERT_TRUE(playToTheEnd()) << driver.failure();
    const long afterFirst = coins();
    const long fee = qozuser::UserData::shared()->practiceFee;

    ASSERT_TRUE(driver.tap("continuebtn")) << driver.failure();
    ASSERT_TRUE(waitForServer([] { return play()->getGameState() == Scene::COMPLETE_SHOW_QUESTION; })) << "the replay";
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 0);
    EXPECT_EQ(play()->getScoreLabel()->getString(), "0");
    EXPECT_EQ(play()->getQuestionNumber(), 1);
    EXPECT_EQ(milestoneFrame(0), global::PICTURE_QUESTION_OPEN);
    ASSERT_TRUE(waitForServer([&] { return coins() == afterFirst - fee; })) << "the fee taken";

    ASSERT_TRUE(playToTheEnd()) << driver.failure();
    // The server's balance says the player cannot pay, though this device believes otherwise.
    // Drain it with practice fees sent straight to the server.
    while (coins() >= fee) {
        const long was = coins();
        msocket::SocketController::shared()->send(msocket::FreeChargeRequest::create(5, 0));
        ASSERT_TRUE(waitForServer([&] { return coins() < was; })) << "a fee taken";
    }
    const long poor = coins();
    qozuser::UserData::shared()->me->coin = 100000;
    ASSERT_TRUE(driver.tap("continuebtn")) << driver.failure();
    ASSERT_TRUE(waitForServer([] {
        return engine::automation::screen::isShown(engine::automation::screen::find("Text_2"));
    })) << "the not-enough-coins notice";
    advance(2);
    EXPECT_EQ(play()->getGameState(), Scene::GAME_OVERED);
    EXPECT_TRUE(logged("the replay's fee was refused"));
    ASSERT_TRUE(waitForServer([&] { return coins() == poor; })) << "the server's balance";
    screenshot("offlineresult_nocoins_en");
}

// Going to the background mid-question pauses both clocks behind the pause dialog; the resume
// button brings the question back with the clocks running and the score as it was, and the
// question is judged once.
TEST_F(OfflinePlayTest, TheBackgroundPausesTheClocksAndTheResumeButtonTakesThemUp) {
    reachHome(2);
    startPractice();
    ASSERT_TRUE(answer(true)) << driver.failure();
    ASSERT_TRUE(waitForQuestion()) << driver.failure();
    advance(2.1f);
    Scene* screen = play();
    const std::string answerClock = screen->getAnswerClockLabel()->getString();
    const int gameLeft = screen->getGameTimeLeft();

    engine::Director& director = engine::Director::shared();
    BaseScene::pauseRunningSceneToBackground();
    director.getEventDispatcher()->dispatchCustomEvent(global::EVENT_APP_STATUS,
                                                       const_cast<char*>(global::APP_BACKGROUND));
    EXPECT_FALSE(screen->isAnswerClockRunning());
    EXPECT_FALSE(screen->isGameClockRunning());
    advance(20);
    director.getEventDispatcher()->dispatchCustomEvent(global::EVENT_APP_STATUS,
                                                       const_cast<char*>(global::APP_FOREGROUND));
    BaseScene::resumeRunningSceneFromBackground();
    EXPECT_EQ(screen->getGameTimeLeft(), gameLeft);
    ASSERT_TRUE(driver.waitShown("resumebtn")) << driver.failure();
    auto* pausedScore =
        dynamic_cast<engine::ui::TextBMFont*>(engine::automation::screen::find("rightanswernumbertxtbmf"));
    ASSERT_NE(pausedScore, nullptr);
    EXPECT_EQ(pausedScore->getString(), "1");
    screenshot("offlinepause_en");
    ASSERT_TRUE(driver.tap("resumebtn")) << driver.failure();

    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
    EXPECT_TRUE(screen->isAnswerClockRunning());
    EXPECT_TRUE(screen->isGameClockRunning());
    EXPECT_EQ(screen->getScoreLabel()->getString(), "1");
    EXPECT_EQ(screen->getAnswerClockLabel()->getString(), answerClock);
    ASSERT_TRUE(answer(true)) << driver.failure();
    advance(3);
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 2);
    EXPECT_EQ(countLogged("--> Right answer"), 2);
}

// The give-up button asks first: "no" plays on, "yes" goes home with the game's score dropped.
TEST_F(OfflinePlayTest, GivingUpAsksFirstAndThenGoesHome) {
    reachHome(2);
    startPractice();
    ASSERT_TRUE(answer(true)) << driver.failure();
    ASSERT_TRUE(driver.tap("Panel_1/Button_2")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("nobtn")) << driver.failure();
    advance(1);
    screenshot("giveupconfirm_en");
    ASSERT_TRUE(driver.tap("nobtn")) << driver.failure();
    ASSERT_TRUE(driver.waitGone("nobtn")) << driver.failure();
    ASSERT_TRUE(answer(true)) << driver.failure();
    ASSERT_TRUE(driver.tap("Panel_1/Button_2")) << driver.failure();
    ASSERT_TRUE(driver.tap("yesbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 0);
}

// Without questions the practice button explains instead of charging a fee.
TEST_F(OfflinePlayTest, WithoutAQuestionDatabasePracticeIsNotOffered) {
    reachHome(2);
    const long before = coins();
    db::DataBaseHelper::shared()->unloadSync();
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_EQ(engine::automation::screen::find("acceptbtn"), nullptr);
    advance(1);
    screenshot("practice_noquestions_en");
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    advance(2);
    EXPECT_EQ(engine::Director::shared().getRunningScene()->getName(), "Home");
    EXPECT_EQ(coins(), before);
    EXPECT_TRUE(logged("practice is not offered"));
}

// A garbage question file once served is not kept for good: the start that finds it drops it,
// and the next start downloads the language's questions again and offers practice.
TEST_F(OfflinePlayTest, AGarbageQuestionFileIsFetchedAgainAtTheNextStart) {
    installLanguage(2);
    std::string garbage(8192, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 131 + 7) % 255 + 1);
    testfiles::writeFile(writable / "2.db", garbage);
    storeAccount(2, 1);
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen("Home", 60)) << driver.failure();
    EXPECT_FALSE(std::filesystem::exists(writable / "2.db"));
    EXPECT_TRUE(logged("does not load (not well-formed XML"));
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_EQ(engine::automation::screen::find("acceptbtn"), nullptr) << "nothing to practise with this time";
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    advance(1);

    // The next start, with the content service healthy.
    // The first home screen is held, so that the next one cannot take its address.
    engine::Scene* firstHome = engine::Director::shared().getRunningScene();
    firstHome->retain();
    startSplash(SplashScene::LOAD_RESOURCE);
    const bool reached = driver.waitUntil("the home screen of the next start", [firstHome] {
        engine::Scene* running = engine::Director::shared().getRunningScene();
        return running != firstHome && running->getName() == "Home";
    }, 60);
    firstHome->release();
    ASSERT_TRUE(reached) << driver.failure();
    ASSERT_TRUE(std::filesystem::exists(writable / "2.db"));
    ASSERT_TRUE(driver.tap("practice")) << driver.failure();
    EXPECT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
}

// The result dialog's high score, as the preferences keep it across a restart: the first game
// stores its score without a record notice, a better one is a record, an equal or lower one is
// not (no share offer, the losing music).
TEST_F(OfflinePlayTest, TheHighScoreRuleAcrossRestarts) {
    struct Case {
        int stored;
        int score;
        int storedAfter;
        bool record;
        bool share;
        const char* music;
    };
    const Case cases[] = {
        {0, 4, 4, false, true, global::SOUND_REPORT_WIN},
        {4, 7, 7, true, true, global::SOUND_REPORT_WIN},
        {7, 7, 7, false, false, global::SOUND_REPORT_LOSE},
        {7, 2, 7, false, false, global::SOUND_REPORT_LOSE},
    };
    installLanguage(2);
    storeAccount(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored) + ", score " + std::to_string(c.score));
        engine::UserDefault::shared().setIntegerForKey(global::PREF_HIGHSCORE.key, c.stored);
        engine::UserDefault::shared().flush();
        engine::UserDefault::shared().reload();
        engine::Scene* scene = Scene::createScene(PracticeController::create(), "Practice");
        engine::Director::shared().runWithScene(scene);
        advance(0.1f);
        qozuser::UserData::shared()->offlineScore = c.score;
        ResultDialog* dialog = ResultDialog::create();
        ASSERT_NE(dialog, nullptr);
        dialog->show(play());
        advance(4.5f);
        EXPECT_EQ(dialog->getScoreLabel()->getString(), std::to_string(c.score));
        EXPECT_EQ(dialog->isNewRecord(), c.record);
        EXPECT_EQ(dialog->getHighscoreText()->isVisible(), c.record);
        EXPECT_EQ(dialog->getShareButton()->isVisible(), c.share);
        EXPECT_TRUE(dialog->getBackButton()->isVisible());
        EXPECT_EQ(SoundHelper::shared()->currentMusic, c.music);
        // A restart reads the preferences from the disk.
        engine::UserDefault::shared().reload();
        EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey(global::PREF_HIGHSCORE.key), c.storedAfter);
    }
}

// The share offer of a won practice result: the buttons step aside for the banner while the
// screen is captured and come back when the capture ends; a failed capture says so once, and a
// capture event after the end changes nothing.
TEST_F(OfflinePlayTest, TheResultSharesTheScreenAndGivesTheButtonsBack) {
    installLanguage(2);
    storeAccount(2, 1);
    engine::UserDefault::shared().setIntegerForKey(global::PREF_HIGHSCORE.key, 0);
    engine::UserDefault::shared().flush();
    engine::Director::shared().runWithScene(Scene::createScene(PracticeController::create(), "Practice"));
    advance(0.1f);
    qozuser::UserData::shared()->offlineScore = 4;
    ResultDialog* dialog = ResultDialog::create();
    ASSERT_NE(dialog, nullptr);
    dialog->show(play());
    advance(4.5f);
    ASSERT_TRUE(dialog->getShareButton()->isVisible());
    std::vector<std::string> captions;
    screenhooks::current().shareScreenshot = [&captions](const std::string& text) { captions.push_back(text); };
    auto* banner = engine::ui::Helper::seekNodeByName(dialog, "shareinfolo");
    ASSERT_NE(banner, nullptr);
    const auto errorDialogs = [] {
        int count = 0;
        for (engine::Node* child : play()->getDialogLayer()->getChildren())
            count += dynamic_cast<InfoDialog*>(child) != nullptr;
        return count;
    };

    ASSERT_TRUE(driver.tap("sharebtn")) << driver.failure();
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_FALSE(captions.front().empty());
    EXPECT_FALSE(dialog->getBackButton()->isVisible());
    EXPECT_FALSE(dialog->getShareButton()->isVisible());
    EXPECT_TRUE(banner->isVisible());

    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_ERROR);
    advance(0.1f);
    EXPECT_TRUE(dialog->getBackButton()->isVisible());
    EXPECT_TRUE(dialog->getShareButton()->isVisible());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(errorDialogs(), 1);

    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_ERROR);
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_CAPTURE_DONE);
    advance(0.1f);
    EXPECT_EQ(errorDialogs(), 1);
    EXPECT_EQ(captions.size(), 1u);
}

}  // namespace
